#include "pdf/pellacor_dlg.h"

#include <commctrl.h>

#include "common/mail_system.h"
#include "common/messages.h"
#include "common/module_version.h"
#include "common/settings_store.h"
#include "framework/data_exchange.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/win_app.h"
#include "pdf/about_dlg.h"
#include "pdf/output_path.h"
#include "pdf/password_rule.h"
#include "res/resource.h"
#include "ui/control_colours.h"
#include "ui/display_scale.h"
#include "ui/typeface.h"

namespace {

constexpr int kFileNameLimit = 255;
constexpr int kPasswordLimit = 32;
constexpr UINT kAboutCommand = 0x0010;

const int kTransparentIds[] = {1014, 1015, 1032, 1033, 1022, 1021, 1007, 1017, 1020, 1034, 1008};

const ControlPlacement kLayout[] = {
    {1014, 48, 48, 50, 20},   {1015, 48, 72, 50, 20},   {1032, 188, 48, 50, 20},
    {1033, 188, 72, 50, 20},  {1022, 425, 48, 20, 20},  {1021, 425, 72, 20, 20},
    {1011, 45, 130, 325, 24}, {1006, 75, 160, 260, 40}, {1007, 100, 205, 200, 26},
    {1003, 390, 129, 75, 26}, {1, 390, 180, 75, 26},    {2, 390, 213, 75, 26},
    {1030, 430, 4, 19, 14},   {1029, 450, 4, 19, 14},   {1019, 28, 159, 349, 67},
    {1017, 150, 203, 50, 20}, {1020, 218, 203, 50, 20}, {1034, 292, 203, 50, 20},
    {1012, 100, 166, 97, 24}, {1013, 270, 166, 97, 24}, {1008, 380, 20, 90, 26},
};

const struct {
    int control;
    UINT text;
} kToolTips[] = {
    {1014, 115}, {1015, 116}, {1032, 128}, {1033, 129}, {1022, 117}, {1021, 126},
    {1011, 118}, {1017, 119}, {1020, 120}, {1034, 130}, {1012, 121}, {1013, 122},
    {1003, 114}, {1, 123},    {2, 124},    {1030, 125}, {1029, 124},
};

// The controls whose labels are drawn in the pictures (res/make_pictures.py draws the same
// texts): screen readers read these as their names, and Alt with the underlined key goes to them.
const LabelledControlRow kLabels[] = {
    {1014, L"&E-mail"},           {1015, L"&File"},   {1032, L"&300 dpi"},   {1033, L"&75 dpi"},
    {1022, L"Co&lour"},           {1021, L"A&ppend"}, {1011, L"File &name"}, {1012, L"Pass&word"},
    {1013, L"C&onfirm password"}, {1017, L"&40-bit"}, {1020, L"&128-bit"},   {1034, L"AES-&256"},
};

// Tab follows the reading order: the choices row by row, the name and Browse, the passwords and
// their strength, Create and Cancel, then the two small buttons of the title.
const int kTabOrder[] = {1014, 1015, 1032, 1033, 1022, 1021, 1011, 1003, 1012,
                         1013, 1017, 1020, 1034, 1,    2,    1030, 1029};

// The controls' character height in design pixels, the pictures' labels' size.
constexpr int kTextPixels = 11;

// The picture buttons; the last two are the small ones,
// which show a symbol instead of their label.
const int kPictureButtonIds[] = {1003, 1, 2, 1030, 1029};
const wchar_t* const kPictureButtonSymbols[] = {nullptr, nullptr, nullptr, L"?", L"\u00D7"};

// Vaultine.dll's export, loaded at run time: narrow strings, output buffer of 1024 bytes.
using DecryptStringEx = int(WINAPI*)(const char* protectedText, char* output);

// A buffer that held a password; it is cleared before its memory is given back.
template <typename Char, size_t N>
struct WipedBuffer {
    Char data[N]{};
    WipedBuffer() = default;
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    ~WipedBuffer() { ::SecureZeroMemory(data, sizeof data); }
};

}  // namespace

CPellacorDlg::CPellacorDlg(CWnd* parent) : CGraphicDialog(IDD_DESTINATION, parent) {
    icon_ = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CPellacorDlg::~CPellacorDlg() {
    // A job ended by deletion leaves nothing behind; whoever deletes it no longer waits for its
    // answer.
    onAnswered_ = nullptr;
    onFinished_ = nullptr;
    job_.life.End(JobEnding::kProgramEnding);
    job_.Release();
    // A window still alive would call into a dead object.
    if (m_hWnd != nullptr) DestroyWindow();
}

void CPellacorDlg::SetFileName(const std::wstring& name) {
    documentName_ = name;
    fileName_ = name;
}

void CPellacorDlg::SetPrinterColor(int32_t colorMode) {
    printInColor_ = colorMode != 1 ? 1 : 0;
}

void CPellacorDlg::SetSilentMode(bool silent) {
    silentMode_ = silent ? 1 : 0;
}

BOOL CPellacorDlg::Create() {
    // The template holds an animation control; its class must exist before the dialog does.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_ANIMATE_CLASS | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Before the template's font is made from it; without it the system's face stands in.
    ui::LoadTypeface(AfxGetInstanceHandle(), IDR_TYPEFACE);
    if (!CPictureButton::Register(AfxGetInstanceHandle())) return FALSE;
    return CGraphicDialog::Create(m_nIDTemplate, m_pParentWnd);
}

void CPellacorDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_PROGRESS_ANIMATION, animation_);
    // Control 1004 only keeps the imaging control's place: CLead works without a window.
    DDX_Text(dx, IDC_FILE_NAME, fileName_);
    DDV_MaxChars(dx, fileName_, kFileNameLimit);
    DDX_Text(dx, IDC_PASSWORD, password_);
    DDV_MaxChars(dx, password_, kPasswordLimit);
    DDX_Text(dx, IDC_PASSWORD_CONFIRM, passwordConfirm_);
    DDV_MaxChars(dx, passwordConfirm_, kPasswordLimit);
}

BOOL CPellacorDlg::OnInitDialog() {
    overwriteConfirmed_ = 0;
    if (!fileName_.empty()) fileName_ = output_path::DocumentOutputName(fileName_);

    bitmapId = IDB_DESTINATION_BACKGROUND;
    cornerWidth = 32;
    cornerHeight = 32;
    transparentIds = ui::IdList(kTransparentIds);
    controlLayout = kLayout;
    controlLayoutCount = static_cast<int>(sizeof kLayout / sizeof kLayout[0]);
    controlFace = ui::kTypefaceName;
    controlFontPixels = kTextPixels;
    labelledControls = kLabels;
    labelledControlCount = static_cast<int>(sizeof kLabels / sizeof kLabels[0]);
    tabOrder = ui::IdList(kTabOrder);
    CGraphicDialog::OnInitDialog();

    for (const auto& tip : kToolTips) AddTool(GetDlgItem(tip.control), tip.text);

    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        std::wstring about = fw::LoadResString(IDS_ABOUT_MENU);
        if (!about.empty()) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, kAboutCommand, about.c_str());
        }
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    ApplyStoredChoices();

    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    CentreInWorkArea();
    UpdateOutputControls();
    ShowVersion();
    return TRUE;
}

void CPellacorDlg::OnScaleChanged(const ui::Scaling& scaling) {
    BindPictureButtons(scaling.dpi());
    ShowPasswordPanel(scaling.dpi());
    animation_.SetDpi(scaling.dpi());
}

void CPellacorDlg::BindPictureButtons(int dpi) {
    HINSTANCE instance = AfxGetInstanceHandle();
    auto load = [&](UINT id) {
        return ::LoadImageW(instance, MAKEINTRESOURCEW(ui::PictureIdForDpi(instance, id, dpi)),
                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    };
    // The buttons hold the old faces until they have the new ones.
    fw::UniqueGdiObject faces(load(IDB_BUTTON_FACES));
    fw::UniqueGdiObject smallFaces(load(IDB_SMALL_BUTTON_FACES));
    for (int i = 0; i < kPictureButtons; ++i) {
        HGDIOBJ face = i < 3 ? faces.get() : smallFaces.get();
        ::SendDlgItemMessageW(m_hWnd, kPictureButtonIds[i], BM_SETIMAGE, IMAGE_BITMAP,
                              reinterpret_cast<LPARAM>(face));
        ::SendDlgItemMessageW(m_hWnd, kPictureButtonIds[i], CPictureButton::kSetSymbol, 0,
                              reinterpret_cast<LPARAM>(kPictureButtonSymbols[i]));
    }
    buttonFaces_ = std::move(faces);
    smallButtonFaces_ = std::move(smallFaces);
}

void CPellacorDlg::ShowPasswordPanel(int dpi) {
    HINSTANCE instance = AfxGetInstanceHandle();
    UINT id = ui::PictureIdForDpi(instance, IDB_PASSWORD_PANEL, dpi);
    if (id == (panelPicture_ != 0 ? panelPicture_ : IDB_PASSWORD_PANEL)) return;  // shown already
    HANDLE panel = ::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
    if (panel == nullptr) return;
    panelPicture_ = id;
    // The static gives back the picture it showed (the template's, or an earlier scale's).
    fw::UniqueGdiObject(reinterpret_cast<HGDIOBJ>(::SendDlgItemMessageW(
        m_hWnd, IDC_PASSWORD_PANEL, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(panel))));
}

void CPellacorDlg::ApplyStoredChoices() {
    const bool silent = IsSilentMode();
    UINT mode = silent ? settings::kOutputFile : settings::Read(settings::kLastOutputMode);
    ::CheckRadioButton(m_hWnd, IDC_MODE_EMAIL, IDC_MODE_FILE, mode);
    UINT resolution = silent ? settings::kResolution300 : settings::Read(settings::kLastOutputRes);
    ::CheckRadioButton(m_hWnd, IDC_RES_300, IDC_RES_75, resolution);

    encryptionMode_ = settings::kEncryption40;
    if (silent) {
        silentEncryptionLevel_ = settings::Read(settings::kSilentEncryptionLevel);
        encryptionMode_ =
            static_cast<int32_t>(settings::SilentEncryptionMode(silentEncryptionLevel_));
    } else {
        // Taken as stored, even when it names neither button.
        encryptionMode_ = static_cast<int32_t>(settings::Read(settings::kLastEncryptMode));
    }
    SelectEncryption(encryptionMode_);

    silentPrintInColor_ = settings::Read(settings::kSilentPrintInColor);
    silentAppendToFile_ = settings::Read(settings::kSilentAppendToFile);

    ::CheckDlgButton(m_hWnd, IDC_PRINT_IN_COLOR, printInColor_ == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (silent && settings::IsYes(silentPrintInColor_)) {
        ::CheckDlgButton(m_hWnd, IDC_PRINT_IN_COLOR, BST_CHECKED);
        printInColor_ = IsChecked(IDC_PRINT_IN_COLOR) ? 1 : 0;
    }
    ::CheckDlgButton(m_hWnd, IDC_APPEND, appendToFile_ == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (silent && settings::IsYes(silentAppendToFile_)) {
        ::CheckDlgButton(m_hWnd, IDC_APPEND, BST_CHECKED);
        appendToFile_ = IsChecked(IDC_APPEND) ? 1 : 0;
    }

    if (silent) {
        silentFilePathName_ = settings::Read(settings::kSilentFilePathName);
        ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, silentFilePathName_.c_str());
        ReadStoredPasswords();
    }
}

void CPellacorDlg::ReadStoredPasswords() {
    fw::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, settings::kKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;
    DecipherStoredPassword(key.get(), settings::kSilentPassword.name, IDC_PASSWORD);
    DecipherStoredPassword(key.get(), settings::kSilentPasswordConfirm.name, IDC_PASSWORD_CONFIRM);
}

void CPellacorDlg::DecipherStoredPassword(HKEY settingsKey, const wchar_t* valueName,
                                          int controlId) {
    constexpr DWORD kBufferBytes = 1024;
    // One character more than the query may fill: stored data need not end in a zero.
    WipedBuffer<wchar_t, kBufferBytes / sizeof(wchar_t) + 1> stored;
    DWORD size = kBufferBytes;
    if (::RegQueryValueExW(settingsKey, valueName, nullptr, nullptr,
                           reinterpret_cast<BYTE*>(stored.data), &size) != ERROR_SUCCESS ||
        stored.data[0] == L'\0')
        return;

    std::wstring folder;
    if (!settings::ReadRegString(folder, HKEY_LOCAL_MACHINE, settings::kKey,
                                 settings::kLocation.name, nullptr) ||
        folder.empty())
        return;
    std::wstring library = folder + L"\\Vaultine.dll";
    fw::UniqueModule vaultine(::LoadLibraryW(library.c_str()));
    if (!vaultine) return;
    auto decrypt = reinterpret_cast<DecryptStringEx>(
        reinterpret_cast<void*>(::GetProcAddress(vaultine.get(), "DecryptStringEx")));
    if (decrypt == nullptr) return;

    WipedBuffer<char, kBufferBytes> input;
    WipedBuffer<char, kBufferBytes> output;
    // The last byte stays zero whatever the conversion writes.
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, stored.data, -1, input.data, kBufferBytes - 1, nullptr,
                          nullptr);
    decrypt(input.data, output.data);
    output.data[kBufferBytes - 1] = '\0';

    WipedBuffer<wchar_t, kBufferBytes> plain;
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, output.data, ::lstrlenA(output.data) + 1, plain.data,
                          kBufferBytes - 1);
    ::SetDlgItemTextW(m_hWnd, controlId, plain.data);
}

void CPellacorDlg::CentreInWorkArea() {
    // The owner, the main frame, is hidden: centre on the primary monitor's work area.
    RECT work{}, window{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(m_hWnd, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    int x = work.left + ((work.right - work.left) - width) / 2;
    int y = work.top + ((work.bottom - work.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPellacorDlg::ShowVersion() {
    CModuleVersion version;
    if (!version.ReadOwnVersionInfo()) return;
    std::wstring label = fw::WindowText(GetDlgItem(IDC_VERSION));
    ::SetDlgItemTextW(m_hWnd, IDC_VERSION,
                      (label + version.GetStringValue(L"ProductVersion")).c_str());
}

BOOL CPellacorDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != kAboutCommand) break;
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            *result = 0;
            return TRUE;
        case WM_TIMER:
            if (wParam != kProgressTimer) break;
            OnProgressTimer();
            *result = 0;
            return TRUE;
        case WM_PAINT:
            OnPaint();
            *result = 0;
            return TRUE;
        case WM_QUERYDRAGICON:
            *result = reinterpret_cast<LRESULT>(icon_);
            return TRUE;
        case UM_SILENTRUN:
            // Any program can post it: only a silent dialog still waiting for its answer takes
            // it, and only once.
            if (IsSilentMode() && !silentRunTaken_ && jobState() == JobState::kWaiting) {
                silentRunTaken_ = true;
                OnClickOk();
            }
            *result = 0;
            return TRUE;
        case WM_DESTROY:
            // The picture static loaded its bitmap from the template and would not free it: taken
            // back here, it goes with the wrapper at the end of the statement.
            fw::UniqueGdiObject(reinterpret_cast<HGDIOBJ>(
                ::SendDlgItemMessageW(m_hWnd, IDC_PASSWORD_PANEL, STM_SETIMAGE, IMAGE_BITMAP, 0)));
            break;
    }
    return CGraphicDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CPellacorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_FILE_NAME:
                OnFileNameChange();
                return TRUE;
            case IDC_PASSWORD:
            case IDC_PASSWORD_CONFIRM:
                OnPasswordChange();
                return TRUE;
        }
        return CGraphicDialog::OnCommand(wParam, lParam);
    }
    if (code != BN_CLICKED) return CGraphicDialog::OnCommand(wParam, lParam);
    // Once accepted, the job's choices are its own: a click that reaches a locked control (a
    // message from outside) is undone.
    if (ui::IdList(kChoiceControls).Contains(id) && jobState() != JobState::kWaiting) {
        ShowAcceptedChoices();
        return TRUE;
    }
    switch (id) {
        case IDC_MODE_EMAIL:
        case IDC_MODE_FILE:
            ::CheckRadioButton(m_hWnd, IDC_MODE_EMAIL, IDC_MODE_FILE, id);
            UpdateOutputControls();
            return TRUE;
        case IDC_RES_300:
        case IDC_RES_75:
            ::CheckRadioButton(m_hWnd, IDC_RES_300, IDC_RES_75, id);
            UpdateOutputControls();
            return TRUE;
        case IDC_ENCRYPT_40:
        case IDC_ENCRYPT_128:
        case IDC_ENCRYPT_AES256:
            SelectEncryption(id);
            encryptionMode_ = id;
            return TRUE;
        case IDC_PRINT_IN_COLOR:
            printInColor_ = IsChecked(IDC_PRINT_IN_COLOR) ? 1 : 0;
            return TRUE;
        case IDC_APPEND:
            appendToFile_ = IsChecked(IDC_APPEND) ? 1 : 0;
            return TRUE;
        case IDC_BROWSE:
            OnClickBrowse();
            return TRUE;
        case IDOK:
            // Enter reaches here too; it means Create only while Create can be pressed.
            if (::IsWindowEnabled(GetDlgItem(IDOK))) OnClickOk();
            return TRUE;
        case IDCANCEL:
        case IDC_CLOSE:
            OnClickCancel();
            return TRUE;
        case IDC_ABOUT:
            OnClickAbout();
            return TRUE;
    }
    return CGraphicDialog::OnCommand(wParam, lParam);
}

void CPellacorDlg::OnClose() {
    OnClickCancel();
}

void CPellacorDlg::OnSysCommand(UINT, LPARAM) {
    OnClickAbout();
}

void CPellacorDlg::OnClickAbout() {
    // Owned by this top-most window, or the box would open behind it.
    CAboutDlg about(this);
    about.DoModal();
}

void CPellacorDlg::OnPaint() {
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    fw::ScopedPaint paint(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.get()), 0);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(paint.get(), x, y, icon_);
}

void CPellacorDlg::UpdateOutputControls() {
    if (IsChecked(IDC_MODE_FILE)) {
        Enable(IDC_BROWSE, true);
        Enable(IDC_APPEND, true);
        return;
    }
    Enable(IDC_BROWSE, false);
    ::CheckDlgButton(m_hWnd, IDC_APPEND, BST_UNCHECKED);
    appendToFile_ = 0;
    Enable(IDC_APPEND, false);
}

void CPellacorDlg::OnFileNameChange() {
    // Once accepted, the name is the job's (the e-mail attachment's name).
    if (jobState() != JobState::kWaiting) return;
    fileName_ = fw::WindowText(GetDlgItem(IDC_FILE_NAME));
}

// The boxes' rule for Create and the strength buttons. It never changes the strength chosen:
// only the user does that, and it is stored at the end of the job as chosen.
void CPellacorDlg::OnPasswordChange() {
    if (jobState() != JobState::kWaiting) return;  // the password is the job's by now
    password_ = fw::WindowText(GetDlgItem(IDC_PASSWORD));
    passwordConfirm_ = fw::WindowText(GetDlgItem(IDC_PASSWORD_CONFIRM));
    switch (password_rule::Check(password_, passwordConfirm_)) {
        case password_rule::State::kNone:
            Enable(IDOK, true);
            Enable(IDC_PASSWORD_CONFIRM, false);
            EnableEncryptionChoice(false);
            break;
        case password_rule::State::kConfirmed:
            Enable(IDC_PASSWORD_CONFIRM, true);
            EnableEncryptionChoice(true);
            Enable(IDOK, true);
            break;
        case password_rule::State::kUnconfirmed:
            Enable(IDC_PASSWORD_CONFIRM, true);
            Enable(IDOK, false);
            break;
    }
    ::UpdateWindow(m_hWnd);
}

void CPellacorDlg::SelectEncryption(int id) {
    // Not CheckRadioButton: the three ids are not a range of their own.
    for (int choice : kEncryptionChoices)
        ::CheckDlgButton(m_hWnd, choice, choice == id ? BST_CHECKED : BST_UNCHECKED);
}

void CPellacorDlg::EnableEncryptionChoice(bool enable) {
    for (int choice : kEncryptionChoices) Enable(choice, enable);
}

void CPellacorDlg::ShowAcceptedChoices() {
    const PrintJob::Choices& c = job_.choices;
    ::CheckRadioButton(m_hWnd, IDC_MODE_EMAIL, IDC_MODE_FILE,
                       c.toFile ? IDC_MODE_FILE : IDC_MODE_EMAIL);
    ::CheckRadioButton(m_hWnd, IDC_RES_300, IDC_RES_75, c.draft ? IDC_RES_75 : IDC_RES_300);
    ::CheckDlgButton(m_hWnd, IDC_PRINT_IN_COLOR, c.colour ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_APPEND, c.append ? BST_CHECKED : BST_UNCHECKED);
    SelectEncryption(c.encryptionMode);
}

// While a page or the end is in hand the cancel waits for that step to check it; otherwise the
// job ends here and now.
void CPellacorDlg::OnClickCancel() {
    const bool waiting = jobState() == JobState::kWaiting;
    if (job_.life.Cancel() != JobLife::CancelResult::kEndedNow) return;
    job_.Release();
    CloseJobWindow();
    if (waiting && onAnswered_) onAnswered_();
}

BOOL CPellacorDlg::IsMailSystemPresent() const {
    return mail::IsMailSystemPresent();
}
