// CPellacorDlg: the destination dialog of one print job. The user (or, in silent mode, the stored
// settings) chooses e-mail or file, resolution, colour, append, password and strength, and the
// output name; once accepted, the same object images the job's pages.
//
// The creator (the job queue) constructs it, calls SetFileName, SetPrinterColor and
// SetSilentMode, then Create; it shows the window or posts UM_SILENTRUN, and learns of the user's
// answer through the answer handler (or by watching dialogState()). The job's life is one state
// (common/job_life.h), held with its documents and temporary files in a PrintJob. Every way the
// job ends (delivered, cancelled, failed, its driver gone, the program ending) releases all of
// them and closes the window; the dialog never deletes itself. Deleting the dialog ends its job
// too, but never while one of its own calls (ImagePage, FinishDocument) is running, which can
// happen inside the message boxes those calls show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/job_life.h"
#include "common/pipe_packet.h"
#include "framework/handles.h"
#include "pdf/lead.h"
#include "pdf/picture_button.h"
#include "pdf/print_job.h"
#include "pdf/scaled_animation.h"
#include "ui/graphic_dialog.h"

class CPellacorDlg : public CGraphicDialog {
public:
    enum State { kWaiting = 0, kAccepted = 1, kCancelled = 2 };

    explicit CPellacorDlg(CWnd* parent);
    ~CPellacorDlg() override;

    // The print document's name; OnInitDialog proposes the output name from it.
    void SetFileName(const std::wstring& name);
    // The driver's colour mode: 1 is black and white, anything else colour.
    void SetPrinterColor(int32_t colorMode);
    void SetSilentMode(bool silent);
    // Creates the hidden modeless window; nonzero when it exists.
    BOOL Create();
    bool IsSilentMode() const { return silentMode_ != 0; }
    // Whether a mail program can take the PDF; asked before an e-mail job's PDF is handed over.
    BOOL IsMailSystemPresent() const;

    // 0 while waiting for the user, 1 once accepted (or delivered), 2 ended any other way.
    int32_t dialogState() const { return job_.life.dialogState(); }
    JobState jobState() const { return job_.life.state(); }
    JobEnding jobEnding() const { return job_.life.ending(); }
    // Called once, when the job stops waiting for its user: accepted, or ended.
    void SetAnswerHandler(std::function<void()> handler) { onAnswered_ = std::move(handler); }
    // Ends the job from outside (its driver gone, the program ending): nothing is saved, its
    // documents and temporary files go, its window closes. Nothing happens to a job already ended.
    void EndJob(JobEnding why) noexcept;

    // Images one page file of the accepted job into its PDF; 1 when the page was added, 0 when the
    // job has ended (the page could not be loaded or imaged, or the user cancelled during it). The
    // packet gives the form name and orientation. 0 also when the job is not between pages.
    BOOL ImagePage(const std::wstring& pageFile, const PipePacket& packet);
    // Completes the PDF and delivers it: 1 when it was handed to e-mail delivery, 0 when it was
    // saved to disk, or nothing was saved (an error, a cancel before the save, no page at all).
    // Either way the job has ended and its window is closed.
    BOOL FinishDocument();
    // Called by FinishDocument, with what it will return, once a saved job's end is settled and
    // its window is off the screen, before the document's release and the window's destruction,
    // which nobody needs to wait for.
    void SetFinishedHandler(std::function<void(BOOL mailed)> handler) {
        onFinished_ = std::move(handler);
    }
    // Whether the job saved its PDF to its file or handed it to e-mail: the driver's
    // end-of-document reply says so, a saved file included.
    bool delivered() const { return job_.life.ending() == JobEnding::kDelivered; }

    // The job's choices and state, as the job queue and page imaging read them.
    const std::wstring& fileName() const { return fileName_; }
    const std::wstring& password() const { return password_; }
    const std::wstring& outputPath() const { return outputPath_; }
    const std::wstring& tempImagePath() const { return job_.imagePath(); }
    bool printInColor() const { return printInColor_ != 0; }
    bool appendToFile() const { return appendToFile_ != 0; }
    bool busy() const { return job_.life.busy(); }
    bool cancelRequested() const { return job_.life.cancelPending(); }
    bool overwriteConfirmed() const { return overwriteConfirmed_ != 0; }
    int32_t encryptionMode() const { return encryptionMode_; }
    HICON icon() const { return icon_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Close (Alt+F4, the system menu) is a Cancel: the dialog never ends without a state.
    void OnClose() override;

    // The pictures of the buttons, the password panel and the animation at the new scale.
    void OnScaleChanged(const ui::Scaling& scaling) override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void OnProgressTimer();
    void OnFileNameChange();
    void OnPasswordChange();
    void OnClickOk();
    void OnClickBrowse();
    void OnClickCancel();
    void OnClickAbout();
    void UpdateOutputControls();

private:
    void ApplyStoredChoices();
    void ReadStoredPasswords();
    void DecipherStoredPassword(HKEY settingsKey, const wchar_t* valueName, int controlId);
    void CentreInWorkArea();
    void ShowVersion();
    // The steps of OnClickOk for file mode; false when it stopped.
    bool SettleOutputFile();
    // A refusal: the user corrects the choice; in silent mode nobody can, so the job ends.
    void Stop();
    void StartImagingLook();

    // Page imaging and PDF assembly (pellacor_dlg_imaging.cpp). Library and imaging failures
    // throw; the two public calls turn them into string 103.
    // ImagePage's steps; false when the page file cannot be loaded.
    bool AddPage(const std::wstring& pageFile, const PipePacket& packet);
    // FinishDocument's steps up to the save; false when it stopped before the save: with the
    // message to show in `refusal`, or without one when the user cancelled.
    bool AssembleAndSave(std::wstring& refusal);
    // Takes the existing output file and appends the new pages to it; false with the message to
    // show when the file cannot be appended to.
    bool MergeIntoExistingFile(const std::string& password, std::wstring& refusal);
    // 1 when the PDF was handed to e-mail delivery; `delivered` when it was saved for good or
    // handed over.
    BOOL Deliver(bool& delivered);
    void StoreLastChoices();
    // Sets the progress text; a visible dialog shows it at once, or for kThrottled (a page's
    // number) no sooner than a tenth of a second after its last repaint.
    enum class Repaint { kNow, kThrottled };
    void ShowProgress(const std::wstring& text, Repaint repaint = Repaint::kNow);
    void RepaintProgress();
    HWND ProgressText();
    // Back from the imaging look to the password area.
    void EndImagingLook();
    // The job's end without its window: the state, the documents and the temporary files, and
    // the answer handler when the job was still waiting. Safe to repeat.
    void EndJobState(JobEnding why) noexcept;
    // The window's part of the end: the look restored, then the window destroyed.
    void CloseJobWindow() noexcept;
    static std::string ToUtf8(const std::wstring& text);
    // A password's UTF-8 copy, cleared when it goes.
    struct WipedText {
        std::string text;
        ~WipedText() {
            if (!text.empty()) ::SecureZeroMemory(&text[0], text.size());
        }
    };
    // The controls that the progress animation and its text take the place of.
    static constexpr int kPasswordArea[] = {1019, 1017, 1020, 1034, 1012, 1013};
    static constexpr int kEncryptionChoices[] = {1017, 1020, 1034};
    // What the user chooses; locked once the job is accepted.
    static constexpr int kChoiceControls[] = {1014, 1015, 1032, 1033, 1022, 1021,
                                              1017, 1020, 1034, 1012, 1013};
    void SelectEncryption(int id);
    void EnableEncryptionChoice(bool enable);
    // The controls as the accepted job's choices have them.
    void ShowAcceptedChoices();
    // The checks of an existing output file at Create: empty to go on, else what to tell the
    // user. `append`: its pages are to be added to.
    std::wstring CheckExistingFile(const std::wstring& path, bool append);
    void BindPictureButtons(int dpi);
    void ShowPasswordPanel(int dpi);
    bool IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void Enable(int id, bool enable) const { ::EnableWindow(GetDlgItem(id), enable); }

    CScaledAnimation animation_;
    CLead lead_;
    std::wstring documentName_;  // as the print job named it: the PDF's Title
    std::wstring fileName_;
    std::wstring password_;
    std::wstring passwordConfirm_;
    BYTE printInColor_ = 1;  // the test dialog has no printer: colour
    BYTE appendToFile_ = 0;
    HICON icon_ = nullptr;  // shared resource icon: never destroyed
    std::wstring outputPath_;
    std::wstring silentEncryptionLevel_;
    std::wstring silentPrintInColor_;
    std::wstring silentAppendToFile_;
    std::wstring silentFilePathName_;
    BYTE deletePageFiles_ = 1;
    BYTE silentMode_ = 0;
    BYTE overwriteConfirmed_ = 0;
    bool silentRunTaken_ = false;  // UM_SILENTRUN is acted on once, by a silent dialog only
    int32_t encryptionMode_ = 1017;
    PrintJob job_;
    std::function<void()> onAnswered_;
    std::function<void(BOOL)> onFinished_;
    static constexpr UINT_PTR kProgressTimer = 1;
    static constexpr UINT kProgressRepaintMs = 100;
    ULONGLONG progressDrawnAt_ = 0;  // the progress text's last repaint; 0: none yet
    bool progressTimerSet_ = false;  // a held-back progress text waits for the timer
    HWND progressText_ = nullptr;    // the progress text control, once looked up

    static constexpr int kPictureButtons = 5;
    fw::UniqueGdiObject buttonFaces_;
    fw::UniqueGdiObject smallButtonFaces_;
    UINT panelPicture_ = 0;  // the password panel's picture shown now; 0: the template's
};
