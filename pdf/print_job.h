// What one print job holds beside its dialog's controls: its life, the PDF documents it builds in
// the program's PDF library, and its temporary files. The files are reserved for the job's whole
// life, so that no other job can be given the same names, and go when the job ends.
#pragma once

#include <cstdint>
#include <string>

#include "common/job_life.h"
#include "imaging/file_io.h"

class PrintJob {
public:
    PrintJob() = default;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob();

    // The user's choices as they stood when the job was accepted. Nothing changes them
    // afterwards: the dialog's controls are locked, and what a message does to them is undone.
    struct Choices {
        bool toFile = true;
        bool draft = false;  // 75 dots per inch
        bool colour = true;
        bool append = false;
        int32_t encryptionMode = 1017;  // the choice's control id, stored at the end
        std::wstring password;          // as typed; empty for none
    };

    JobLife life;
    Choices choices;
    int32_t pageNumber = 1;      // the page being imaged next
    int32_t documentHandle = 0;  // the document being built
    int32_t appendHandle = 0;    // the file appended to, while loaded and not yet merged

    // Reserves "CLP" + unique number in the temporary folder, once per job: the placeholder the
    // system creates stays until the job ends. A name whose page image or e-mail PDF is still
    // there (an earlier job's PDF waiting for the mail program) is passed over. False when the
    // temporary folder takes no file.
    bool ReserveTempNames();
    const std::wstring& imagePath() const { return image_; }      // the page image, ".tif"
    const std::wstring& mailPdfPath() const { return mailPdf_; }  // the e-mail PDF, ".pdf"
    // The e-mail PDF has been handed to mail delivery, which deletes it once it is sent.
    void HandOverMailPdf() { mailPdfHandedOver_ = true; }

    // Keeps the page image open from the first page to the job's end: it is written and read back
    // for every page. Without the hold (it could not be opened) every page opens it again.
    void HoldImageFile() {
        if (!imageHold_.IsHeld() && !image_.empty()) imageHold_.Hold(image_);
    }

    // Releases the job's documents and deletes its temporary files (the e-mail PDF too, unless it
    // was handed over). Safe to repeat.
    void Release() noexcept;
    // Release's part for the files alone: the documents stay. Safe to repeat.
    void DeleteTemporaryFiles() noexcept;

private:
    std::wstring placeholder_;
    std::wstring image_;
    std::wstring mailPdf_;
    bool mailPdfHandedOver_ = false;
    fileio::HeldFile imageHold_;
};
