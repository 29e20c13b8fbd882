// CPellacorDlg: the destination dialog of one print job. The user (or, in silent mode, the stored
// settings) chooses e-mail or file, resolution, colour, append, password and strength, and the
// output name; once accepted, the same object images the job's pages.
//
// The creator (the job queue) constructs it, calls SetFileName, SetPrinterColor and
// SetSilentMode, then Create; it shows the window or posts UM_SILENTRUN, and waits in a nested
// message pump until dialogState() is not 0. The dialog never deletes itself; a Cancel while
// waiting destroys its window with dialogState() 2.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/pipe_packet.h"
#include "framework/handles.h"
#include "pdf/lead.h"
#include "pdf/picture_button.h"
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

    int32_t dialogState() const { return dialogState_; }
    void SetDialogState(int32_t state) { dialogState_ = state; }

    // Images one page file of the accepted job into its PDF; 1 when the page was added, 0 when the
    // job must end (the page could not be loaded or imaged, or the user cancelled). The packet
    // gives the form name and orientation.
    BOOL ImagePage(const std::wstring& pageFile, const PipePacket& packet);
    // Completes the PDF and delivers it: 1 when it was handed to e-mail delivery, 0 when it was
    // saved to disk or the job stopped on an error.
    BOOL FinishDocument();

    // The job's choices and state, as the job queue and page imaging read them.
    const std::wstring& fileName() const { return fileName_; }
    const std::wstring& password() const { return password_; }
    const std::wstring& outputPath() const { return outputPath_; }
    const std::wstring& tempImagePath() const { return tempImagePath_; }
    bool printInColor() const { return printInColor_ != 0; }
    bool appendToFile() const { return appendToFile_ != 0; }
    bool busy() const { return busy_ != 0; }
    bool cancelRequested() const { return cancelRequested_ != 0; }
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

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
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
    // 1 to go on, 0 for a refused password, 4 for an encryption that cannot be opened.
    int TestExistingPassword(const std::wstring& path);
    // A refusal: the user corrects the choice; in silent mode nobody can, so the job ends.
    void Stop();
    void StartImagingLook();
    void BindPictureButtons();
    bool IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void Enable(int id, bool enable) const { ::EnableWindow(GetDlgItem(id), enable); }

    CWnd animation_;
    CLead lead_;
    std::wstring fileName_;
    std::wstring password_;
    std::wstring passwordConfirm_;
    BYTE printInColor_ = 1;  // the test dialog has no printer: colour
    BYTE appendToFile_ = 0;
    int32_t dialogState_ = kWaiting;
    HICON icon_ = nullptr;  // shared resource icon: never destroyed
    std::wstring tempImagePath_;
    std::wstring outputPath_;
    std::wstring silentEncryptionLevel_;
    std::wstring silentPrintInColor_;
    std::wstring silentAppendToFile_;
    std::wstring silentFilePathName_;
    BYTE deletePageFiles_ = 1;
    BYTE cancelRequested_ = 0;
    BYTE busy_ = 0;
    BYTE silentMode_ = 0;
    BYTE overwriteConfirmed_ = 0;
    int32_t pageNumber_ = 1;
    int32_t documentHandle_ = 0;
    int32_t encryptionMode_ = 1017;

    static constexpr int kPictureButtons = 5;
    fw::UniqueGdiObject buttonFaces_;
    fw::UniqueGdiObject smallButtonFaces_;
};
