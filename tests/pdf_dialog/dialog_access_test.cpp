// The destination dialog as keyboard users and screen readers meet it, and at other display
// scales: names and roles read back through the accessibility interface, access keys and Tab
// driven through keyboard messages in the dialog's queue, the layout at 100%, 125% and 150%.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "framework/handles.h"
#include "res/resource.h"
#include "tests/pdf_dialog/dialog_fixture.h"
#include "ui/display_scale.h"

namespace dialog_test {
namespace {

class ComScope {
public:
    ComScope() : ok_(SUCCEEDED(::CoInitialize(nullptr))) {}
    ~ComScope() {
        if (ok_) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

struct Accessible {
    std::wstring name, shortcut;
    long role = 0, state = 0;
    bool valueRead = false;
};

// What a screen reader reads of a control, through the system's interface.
Accessible ReadAccessible(HWND control) {
    Accessible read;
    IAccessible* object = nullptr;
    HRESULT hr = ::AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) {
        ADD_FAILURE() << "no accessible object for " << ::GetDlgCtrlID(control) << ": " << std::hex
                      << hr << " answer " << ::SendMessageW(control, WM_GETOBJECT, 0, OBJID_CLIENT);
        return read;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    auto text = [](BSTR b) {
        std::wstring s = b != nullptr ? std::wstring(b, ::SysStringLen(b)) : L"";
        ::SysFreeString(b);
        return s;
    };
    BSTR b = nullptr;
    if (object->get_accName(self, &b) == S_OK) read.name = text(b);
    b = nullptr;
    if (object->get_accKeyboardShortcut(self, &b) == S_OK) read.shortcut = text(b);
    VARIANT v{};
    if (object->get_accRole(self, &v) == S_OK && v.vt == VT_I4) read.role = v.lVal;
    VARIANT st{};
    if (object->get_accState(self, &st) == S_OK && st.vt == VT_I4) read.state = st.lVal;
    b = nullptr;
    read.valueRead =
        object->get_accValue(self, &b) == S_OK && b != nullptr && ::SysStringLen(b) > 0;
    ::SysFreeString(b);
    object->Release();
    return read;
}

TEST_F(DestinationDialog, ScreenReadersHearEveryControlsNameAndRole) {
    ComScope com;
    Open(L"Report.doc");
    ::ShowWindow(hwnd(), SW_SHOW);
    Type(hwnd(), 1012, L"secret");
    const struct {
        int id;
        const wchar_t *name, *shortcut;
        long role;
        long stateOn, stateOff;  // state bits that must be set, and ones that must not
    } controls[] = {
        {1014, L"E-mail", L"Alt+E", ROLE_SYSTEM_RADIOBUTTON, 0, STATE_SYSTEM_CHECKED},
        {1015, L"File", L"Alt+F", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_CHECKED, 0},
        {1032, L"300 dpi", L"Alt+3", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_CHECKED, 0},
        {1033, L"75 dpi", L"Alt+7", ROLE_SYSTEM_RADIOBUTTON, 0, STATE_SYSTEM_CHECKED},
        {1022, L"Colour", L"Alt+L", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED, 0},
        {1021, L"Append", L"Alt+P", ROLE_SYSTEM_CHECKBUTTON, 0, STATE_SYSTEM_CHECKED},
        {1011, L"File name", L"Alt+N", ROLE_SYSTEM_TEXT, 0, STATE_SYSTEM_PROTECTED},
        {1012, L"Password", L"Alt+W", ROLE_SYSTEM_TEXT, STATE_SYSTEM_PROTECTED, 0},
        {1013, L"Confirm password", L"Alt+O", ROLE_SYSTEM_TEXT, STATE_SYSTEM_PROTECTED,
         STATE_SYSTEM_UNAVAILABLE},
        {1017, L"40-bit", L"Alt+4", ROLE_SYSTEM_RADIOBUTTON, STATE_SYSTEM_CHECKED, 0},
        {1020, L"128-bit", L"Alt+1", ROLE_SYSTEM_RADIOBUTTON, 0, STATE_SYSTEM_CHECKED},
        {1034, L"AES-256", L"Alt+2", ROLE_SYSTEM_RADIOBUTTON, 0, STATE_SYSTEM_CHECKED},
        {1003, L"Browse...", L"Alt+B", ROLE_SYSTEM_PUSHBUTTON, 0, STATE_SYSTEM_UNAVAILABLE},
        {1, L"Create", L"Alt+C", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE, 0},
        {2, L"Cancel", L"Alt+A", ROLE_SYSTEM_PUSHBUTTON, 0, STATE_SYSTEM_UNAVAILABLE},
        {1030, L"About", L"Alt+U", ROLE_SYSTEM_PUSHBUTTON, 0, 0},
        {1029, L"Close", L"Alt+S", ROLE_SYSTEM_PUSHBUTTON, 0, 0},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        Accessible read = ReadAccessible(::GetDlgItem(hwnd(), c.id));
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.role, c.role);
        EXPECT_EQ(read.shortcut, c.shortcut);
        EXPECT_EQ(read.state & c.stateOn, c.stateOn);
        EXPECT_EQ(read.state & c.stateOff, 0);
        EXPECT_TRUE(read.state & STATE_SYSTEM_FOCUSABLE);
    }
    // A typed password is protected and never read out; the file name is.
    EXPECT_FALSE(ReadAccessible(::GetDlgItem(hwnd(), 1012)).valueRead);
    EXPECT_TRUE(ReadAccessible(::GetDlgItem(hwnd(), 1011)).valueRead);

    // The focus is reported where it is.
    ::SetFocus(::GetDlgItem(hwnd(), 2));
    EXPECT_TRUE(ReadAccessible(::GetDlgItem(hwnd(), 2)).state & STATE_SYSTEM_FOCUSED);
    EXPECT_FALSE(ReadAccessible(::GetDlgItem(hwnd(), 1015)).state & STATE_SYSTEM_FOCUSED);
}

// Alt and a key as the keyboard sends it: the key goes to the control with the focus, and the
// dialog's message loop turns it into the character.
void PressAlt(DestinationDialog& test, HWND dialog, char key) {
    HWND focus = ::GetFocus();
    HWND target = focus != nullptr && ::IsChild(dialog, focus) ? focus : dialog;
    const LPARAM altDown = 0x20000001;
    ::PostMessageW(target, WM_SYSKEYDOWN, static_cast<WPARAM>(key), altDown);
    ::PostMessageW(target, WM_SYSKEYUP, static_cast<WPARAM>(key), altDown | 0xC0000000);
    test.Pump();
}

int FocusId() {
    return ::GetDlgCtrlID(::GetFocus());
}

TEST_F(DestinationDialog, AccessKeysReachTheirControls) {
    ComScope com;
    Open(L"Report.doc");
    ::ShowWindow(hwnd(), SW_SHOW);
    ::SetFocus(::GetDlgItem(hwnd(), 1015));

    PressAlt(*this, hwnd(), 'E');
    EXPECT_TRUE(Checked(hwnd(), 1014));
    EXPECT_EQ(FocusId(), 1014);
    EXPECT_FALSE(Enabled(hwnd(), 1003)) << "e-mail mode takes Browse away";
    PressAlt(*this, hwnd(), 'F');
    EXPECT_TRUE(Checked(hwnd(), 1015));
    EXPECT_TRUE(Enabled(hwnd(), 1003));
    PressAlt(*this, hwnd(), '7');
    EXPECT_TRUE(Checked(hwnd(), 1033));
    EXPECT_FALSE(Checked(hwnd(), 1032));
    PressAlt(*this, hwnd(), '3');
    EXPECT_TRUE(Checked(hwnd(), 1032));

    // Check boxes toggle, once per press.
    ASSERT_TRUE(dialog_->printInColor());
    PressAlt(*this, hwnd(), 'L');
    EXPECT_FALSE(dialog_->printInColor());
    EXPECT_EQ(FocusId(), 1022);
    PressAlt(*this, hwnd(), 'P');
    EXPECT_TRUE(dialog_->appendToFile());

    // Edit boxes take the focus with their text selected.
    PressAlt(*this, hwnd(), 'N');
    EXPECT_EQ(FocusId(), 1011);
    DWORD start = 0, end = 0;
    ::SendDlgItemMessageW(hwnd(), 1011, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                          reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, TextOf(hwnd(), 1011).size());
    // A disabled control is passed over: the confirmation waits for a password.
    PressAlt(*this, hwnd(), 'O');
    EXPECT_EQ(FocusId(), 1011);
    PressAlt(*this, hwnd(), 'W');
    EXPECT_EQ(FocusId(), 1012);
    Type(hwnd(), 1012, L"pw");
    PressAlt(*this, hwnd(), 'O');
    EXPECT_EQ(FocusId(), 1013);
    Type(hwnd(), 1013, L"pw");
    PressAlt(*this, hwnd(), '1');
    EXPECT_EQ(dialog_->encryptionMode(), 1020);
    PressAlt(*this, hwnd(), '2');
    EXPECT_EQ(dialog_->encryptionMode(), 1034);
    PressAlt(*this, hwnd(), '4');
    EXPECT_EQ(dialog_->encryptionMode(), 1017);

    // The picture buttons: About opens its box, Cancel ends the job.
    static bool aboutShown;
    aboutShown = false;
    // Runs inside the About box's modal loop.
    ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        HWND box = ::FindWindowW(L"#32770", L"About Vantrel PDF Driver");
        aboutShown = box != nullptr;
        if (box != nullptr) ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    PressAlt(*this, hwnd(), 'U');
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(dialog_->dialogState(), 0);
    PressAlt(*this, hwnd(), 'A');
    EXPECT_EQ(dialog_->dialogState(), 2);

    // Create, on a dialog whose name is a file of its own.
    TempFolder folder;
    Open(L"Report.doc");
    ::ShowWindow(hwnd(), SW_SHOW);
    Type(hwnd(), 1011, folder.File(L"keys.pdf"));
    PressAlt(*this, hwnd(), 'C');
    EXPECT_EQ(dialog_->dialogState(), 1);
    EXPECT_EQ(dialog_->outputPath(), folder.File(L"keys.pdf"));
}

TEST_F(DestinationDialog, TabFollowsTheReadingOrderAndShowsTheFocus) {
    Open(L"Report.doc");
    ::ShowWindow(hwnd(), SW_SHOW);
    auto tabRound = [&] {
        std::vector<int> visited;
        ::SetFocus(::GetDlgItem(hwnd(), 1015));
        for (int i = 0; i < 20; ++i) {
            visited.push_back(FocusId());
            ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            Pump();
            if (FocusId() == visited.front()) break;
        }
        return visited;
    };
    // A group of radio buttons is one stop, at its chosen button; disabled controls are skipped.
    EXPECT_EQ(tabRound(),
              (std::vector<int>{1015, 1032, 1022, 1021, 1011, 1003, 1012, 1, 2, 1030, 1029}));
    Type(hwnd(), 1012, L"pw");
    Type(hwnd(), 1013, L"pw");
    EXPECT_EQ(tabRound(), (std::vector<int>{1015, 1032, 1022, 1021, 1011, 1003, 1012, 1013, 1017, 1,
                                            2, 1030, 1029}));

    // A choice drawn over the picture shows its focus with a dotted rectangle round its box.
    HWND colour = ::GetDlgItem(hwnd(), 1022);
    auto row = [&] {
        RECT r{};
        ::GetClientRect(colour, &r);
        fw::UniqueMemoryDc dc;
        fw::UniqueBitmap target;
        {
            fw::ScopedWindowDc screen(nullptr);
            dc.reset(::CreateCompatibleDC(screen.get()));
            target.reset(::CreateCompatibleBitmap(screen.get(), r.right, r.bottom));
        }
        fw::ScopedSelectObject select(dc.get(), target.get());
        ::FillRect(dc.get(), &r, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
        ::SendMessageW(colour, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        // The box is 13 pixels, centred in the 20-pixel control: the rectangle's top is row 1.
        std::vector<COLORREF> pixels;
        for (int x = 0; x < 15; ++x) pixels.push_back(::GetPixel(dc.get(), x, 1));
        return pixels;
    };
    ::SetFocus(::GetDlgItem(hwnd(), 1011));
    const std::vector<COLORREF> unfocused = row();
    ::SetFocus(colour);
    EXPECT_NE(row(), unfocused);
    ::SetFocus(::GetDlgItem(hwnd(), 1011));
    EXPECT_EQ(row(), unfocused);
}

// A control's rectangle in its dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE BitmapSize(HGDIOBJ bitmap) {
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// The layout at one scale, worked out by hand from the design table: each value times the scale,
// truncated toward zero.
struct ScaleCase {
    int dpi;
    SIZE client;
    RECT name, create, about, panel,
        strength;              // 1011, 1, 1030, 1019, 1017 as left/top/right/bottom
    SIZE faces, panelPicture;  // the Create button's faces (5 frames), panel
    LONG fontHeight;
};
const ScaleCase kScales[] = {
    // 100%: the table itself.
    {96,
     {506, 250},
     {45, 130, 370, 154},
     {390, 180, 465, 206},
     {430, 4, 449, 18},
     {28, 159, 377, 226},
     {150, 203, 200, 223},
     {375, 26},
     {349, 67},
     -11},
    // 125%: 45 -> 56, 130 -> 162, 325 -> 406, 24 -> 30; 390 -> 487, 75 -> 93, 26 -> 32; ...
    {120,
     {632, 312},
     {56, 162, 462, 192},
     {487, 225, 580, 257},
     {537, 5, 560, 22},
     {35, 198, 471, 281},
     {187, 253, 249, 278},
     {465, 32},
     {436, 83},
     -13},
    // 150%: 45 -> 67, 325 -> 487, 24 -> 36; 390 -> 585, 75 -> 112, 26 -> 39; 349 -> 523, ...
    {144,
     {759, 375},
     {67, 195, 554, 231},
     {585, 270, 697, 309},
     {645, 6, 673, 27},
     {42, 238, 565, 338},
     {225, 304, 300, 334},
     {560, 39},
     {523, 100},
     -16},
};

void ExpectLaidOutAt(HWND dialog, const CPellacorDlg& object, const ScaleCase& c) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
    EXPECT_EQ(object.dpi(), c.dpi);
    RECT client{}, window{};
    ::GetClientRect(dialog, &client);
    ::GetWindowRect(dialog, &window);
    EXPECT_EQ(client.right, c.client.cx);
    EXPECT_EQ(client.bottom, c.client.cy);
    // At the system's own scale the window is the picture and the frame the metrics give for
    // it. (Wine keeps the system's frame on a simulated change of monitor.)
    if (c.dpi == ui::WindowDpi(dialog)) {
        ui::FrameMetrics frame = ui::DialogFrameForDpi(c.dpi);
        EXPECT_EQ(window.right - window.left, c.client.cx + 2 * frame.frameX);
        EXPECT_EQ(window.bottom - window.top, c.client.cy + 2 * frame.frameY + frame.caption);
    }
    // The region is the client area, less its last column and row, wherever the frame puts it.
    POINT origin{0, 0};
    ::ClientToScreen(dialog, &origin);
    fw::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(dialog, region.get()), ERROR);
    RECT box{};
    ::GetRgnBox(region.get(), &box);
    EXPECT_EQ(box.left, origin.x - window.left);
    EXPECT_EQ(box.top, origin.y - window.top);
    EXPECT_EQ(box.right - box.left, c.client.cx - 1);
    EXPECT_EQ(box.bottom - box.top, c.client.cy - 1);

    const struct {
        int id;
        RECT expected;
    } controls[] = {
        {1011, c.name}, {1, c.create}, {1030, c.about}, {1019, c.panel}, {1017, c.strength}};
    for (const auto& control : controls) {
        RECT r = ChildRect(dialog, control.id);
        EXPECT_EQ(r.left, control.expected.left) << control.id;
        EXPECT_EQ(r.top, control.expected.top) << control.id;
        EXPECT_EQ(r.right, control.expected.right) << control.id;
        EXPECT_EQ(r.bottom, control.expected.bottom) << control.id;
    }
    // Pictures drawn for the scale, not stretched ones.
    SIZE faces = BitmapSize(reinterpret_cast<HGDIOBJ>(
        ::SendDlgItemMessageW(dialog, IDOK, BM_GETIMAGE, IMAGE_BITMAP, 0)));
    EXPECT_EQ(faces.cx, c.faces.cx);
    EXPECT_EQ(faces.cx, 5 * (c.create.right - c.create.left));
    EXPECT_EQ(faces.cy, c.faces.cy);
    SIZE panel = BitmapSize(reinterpret_cast<HGDIOBJ>(
        ::SendDlgItemMessageW(dialog, IDC_PASSWORD_PANEL, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    EXPECT_EQ(panel.cx, c.panelPicture.cx);
    EXPECT_EQ(panel.cy, c.panelPicture.cy);
    // One typeface everywhere, at the scale's size.
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendDlgItemMessageW(dialog, 1011, WM_GETFONT, 0, 0)),
                 sizeof font, &font);
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    EXPECT_STREQ(font.lfFaceName, L"DejaVu Sans");
    // The tooltips too.
    LOGFONTW tipFont{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(object.toolTipWindow(), WM_GETFONT, 0, 0)),
                 sizeof tipFont, &tipFont);
    EXPECT_EQ(tipFont.lfHeight, c.fontHeight);
}

const ScaleCase& CaseFor(int dpi) {
    for (const ScaleCase& c : kScales)
        if (c.dpi == dpi) return c;
    return kScales[0];
}

// Opened at the system's scale: 100% in the ordinary run, 150% in the run the tests' CMake file
// starts with the prefix's LogPixels at 144.
TEST_F(DestinationDialog, OpensLaidOutAtTheSystemsScale) {
    Open();
    const int dpi = ui::WindowDpi(hwnd());
    wchar_t asked[16] = L"";
    if (::GetEnvironmentVariableW(L"PELLACOR_WINE_DPI", asked, 16) > 0) {
        ASSERT_EQ(dpi, std::wcstol(asked, nullptr, 10)) << "the prefix's scale was not taken";
    }
    ASSERT_TRUE(dpi == 96 || dpi == 144) << dpi;
    ExpectLaidOutAt(hwnd(), *dialog_, CaseFor(dpi));
}

// Moved to monitors of other scales: all of it again at each, and back to where it began.
TEST_F(DestinationDialog, LaysItselfOutAgainOnAnotherMonitorsScale) {
    Open();
    ::ShowWindow(hwnd(), SW_SHOW);
    const int start = ui::WindowDpi(hwnd());
    for (int dpi : {144, 120, start}) {
        const ScaleCase& c = CaseFor(dpi);
        ui::FrameMetrics frame = ui::DialogFrameForDpi(dpi);
        RECT suggested{100, 50, 100 + c.client.cx + 2 * frame.frameX,
                       50 + c.client.cy + 2 * frame.frameY + frame.caption};
        ::SendMessageW(hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
        RECT window{};
        ::GetWindowRect(hwnd(), &window);
        EXPECT_EQ(window.left, 100) << dpi;
        EXPECT_EQ(window.top, 50) << dpi;
        ExpectLaidOutAt(hwnd(), *dialog_, c);
    }
}

}  // namespace
}  // namespace dialog_test
