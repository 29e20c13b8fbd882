// The destination dialog outside a print job, for eyes and for timing. Not a test.
//   destination-demo bench [RUNS]          medians of Create to visible and of UM_SILENTRUN to
//                                          an accepted destination
//   destination-demo show STATE [SECONDS]  shows the dialog: fresh, password, imaging (two pages
//                                          of a job imaged) or about
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/pipe_packet.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "pdf/pellacor_dlg.h"
#include "tests/imaging/test_images.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock span into fractional milliseconds, so sub-millisecond timings keep their
// precision in the printed medians.
double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the values by copy and sorts them, so the caller's order is kept; an even count gives the
// upper middle value ({4, 1, 3, 2} sorts to 1, 2, 3, 4 and index 2 gives 3), and an empty list
// gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Dispatches every message already queued for this thread and returns once the queue is empty,
// without waiting for new ones.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// GetTempPathW's result ends in a backslash, so callers append bare file names; if the call fails
// the buffer stays empty.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH, folder);
    return folder;
}

class DemoApp : public CWinApp {
public:
    // The hidden popup owns every dialog and stands as the main window; bench returns FALSE so no
    // message loop runs, while show returns TRUE so the loop runs until the Quit timer fires.
    BOOL InitInstance() override {
        owner_.CreateEx(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
        m_pMainWnd = &owner_;
        std::wstring mode = __argc > 1 ? __wargv[1] : L"show";
        if (mode == L"bench") {
            Bench(__argc > 2 ? std::wcstol(__wargv[2], nullptr, 10) : 50);
            return FALSE;
        }
        return Show(__argc > 2 ? __wargv[2] : L"fresh",
                    __argc > 3 ? std::wcstol(__wargv[3], nullptr, 10) : 10);
    }
    // The dialog is destroyed before the window that owns it.
    int ExitInstance() override {
        dialog_.reset();
        owner_.DestroyWindow();
        return 0;
    }

private:
    // Each run times two separate dialogs: one shown normally, and one in silent mode that is run
    // to acceptance; the output path is stored in the current user's settings before the first
    // run.
    void Bench(long runs) {
        std::vector<double> toVisible, toAccepted;
        const std::wstring output = TempFolder() + L"destination-bench.pdf";
        ::RegSetKeyValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Vantrel\\Orlenta\\Settings",
                          L"SilentFilePathName", REG_SZ, output.c_str(),
                          static_cast<DWORD>((output.size() + 1) * sizeof(wchar_t)));
        for (long i = 0; i < runs; ++i) {
            auto start = Clock::now();
            auto dialog = std::make_unique<CPellacorDlg>(&owner_);
            dialog->SetFileName(L"Report.doc");
            if (!dialog->Create()) return;
            dialog->ShowWindow(SW_SHOW);
            ::UpdateWindow(dialog->m_hWnd);
            // This span covers construction, Create, showing and the first paint.
            toVisible.push_back(Milliseconds(Clock::now() - start));
            dialog.reset();

            dialog = std::make_unique<CPellacorDlg>(&owner_);
            dialog->SetFileName(L"Report.doc");
            dialog->SetSilentMode(true);
            if (!dialog->Create()) return;
            // The clock restarts after Create, so the second timing covers only the silent run.
            start = Clock::now();
            dialog->PostMessage(UM_SILENTRUN);
            // dialogState stays 0 while the dialog is open; the access tests see 1 after Create
            // and 2 after Cancel.
            while (dialog->dialogState() == 0) {
                Pump();
            }
            toAccepted.push_back(Milliseconds(Clock::now() - start));
            // Drains messages left by the accepted dialog before it is destroyed at the end of the
            // iteration.
            Pump();
        }
        std::printf(
            "runs %ld: Create to visible median %.2f ms, UM_SILENTRUN to accepted "
            "median %.2f ms\n",
            runs, Median(toVisible), Median(toAccepted));
    }

    // Every state opens the same dialog; the password state types a matching password, while
    // imaging and about set a fresh output file and press Create, and the app then quits after the
    // given number of seconds.
    BOOL Show(const std::wstring& state, long seconds) {
        dialog_ = std::make_unique<CPellacorDlg>(&owner_);
        dialog_->SetFileName(L"Quarterly report.docx");
        if (!dialog_->Create()) return FALSE;
        dialog_->ShowWindow(SW_SHOW);
        HWND hwnd = dialog_->m_hWnd;
        if (state == L"password") {
            ::SetDlgItemTextW(hwnd, 1012, L"secret");
            ::SetDlgItemTextW(hwnd, 1013, L"secret");
        } else if (state == L"imaging" || state == L"about") {
            std::wstring output = TempFolder() + L"destination-demo.pdf";
            ::DeleteFileW(output.c_str());
            ::SetDlgItemTextW(hwnd, 1011, output.c_str());
            ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Over the dialog once it has been drawn.
            if (state == L"about") ::SetTimer(hwnd, 1, 1000, &OpenAbout);
            if (state == L"imaging") ImagePages(2);
        }
        ::SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, &Quit);
        return TRUE;
    }

    // Pages of a job, as the driver would hand them over: the progress shows the last one.
    void ImagePages(int count) {
        // The packet starts zeroed, and only its form name is filled in.
        PipePacket packet{};
        WritePacketString(packet.formName, u"Letter");
        for (int page = 1; page <= count; ++page) {
            testimg::BmpLayout layout;
            layout.width = 850;
            layout.height = 1100;
            const std::wstring file =
                TempFolder() + L"destination-demo-page" + std::to_wstring(page) + L".bmp";
            // Each page is written as a bitmap file, handed to the dialog, then deleted.
            testimg::WriteFile(file, testimg::MakeBmp(layout, nullptr, &testimg::Pattern));
            dialog_->ImagePage(file, packet);
            ::DeleteFileW(file.c_str());
        }
    }

    static void CALLBACK Quit(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(0); }
    // Runs once from the dialog's one-second timer, schedules the move of the box, then posts the
    // system command that opens it.
    static void CALLBACK OpenAbout(HWND hwnd, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(hwnd, id);
        ::SetTimer(nullptr, 0, 300, &MoveAboutClear);
        ::PostMessageW(hwnd, WM_SYSCOMMAND, 16, 0);
    }
    // Wine on Xvfb leaves a window black wherever it overlaps another window of the program (a
    // plain message box over a plain dialog too), so for the picture the box, centred on the
    // dialog, goes just above it.
    static void CALLBACK MoveAboutClear(HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        // Returns quietly if the box or its owner is not found yet.
        HWND box = ::FindWindowW(L"#32770", L"About Vantrel PDF Driver");
        HWND owner = box != nullptr ? ::GetWindow(box, GW_OWNER) : nullptr;
        if (owner == nullptr) return;
        RECT boxRect{}, ownerRect{};
        ::GetWindowRect(box, &boxRect);
        ::GetWindowRect(owner, &ownerRect);
        ::SetWindowPos(box, nullptr, boxRect.left,
                       ownerRect.top - (boxRect.bottom - boxRect.top) - 4, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    CWnd owner_;
    std::unique_ptr<CPellacorDlg> dialog_;
};

DemoApp theApp;

}  // namespace

// Hands control to the MFC entry, which drives theApp's InitInstance, Run and ExitInstance.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    return AfxWinMain(instance);
}
