#include "tests/uninstall/stand_in_pellacor.h"

#include "uninstall/uncoil.h"

namespace {

StandInPellacor* g_standIn = nullptr;  // for the hook, which has no context of its own

// An empty modeless dialog: the system's dialog class "#32770".
struct EmptyDialogTemplate {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
};

HWND CreateEmptyDialog(HWND owner, DLGPROC procedure, LPARAM parameter) {
    // The dialog template must be DWORD aligned.
    alignas(4) EmptyDialogTemplate dialog{};
    dialog.header.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.header.cx = 100;
    dialog.header.cy = 50;
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialog.header, owner, procedure,
                                      parameter);
}

}  // namespace

StandInPellacor::StandInPellacor() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    g_standIn = this;
    thread_.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
}

StandInPellacor::~StandInPellacor() {
    // A wait of zero only tests whether the thread has already ended.
    if (!WaitUntilDone(0)) {
        // The closer did not do its work: end the stand-in by hand so the test can go on.
        if (box_ != nullptr) PostMessageW(box_, WM_COMMAND, IDOK, 0);
        // A null window would post the quit to this, the test's, thread.
        if (main_ != nullptr) PostMessageW(main_, WM_QUIT, 0, 0);
        if (!WaitUntilDone(5000)) {
            // The thread still uses this object: stop it rather than let it write into freed
            // memory.
            TerminateThread(thread_.get(), 1);
        }
    }
    g_standIn = nullptr;
}

bool StandInPellacor::WaitUntilReady(DWORD milliseconds) {
    return WaitForSingleObject(ready_.get(), milliseconds) == WAIT_OBJECT_0;
}

bool StandInPellacor::WaitUntilDone(DWORD milliseconds) {
    return WaitForSingleObject(thread_.get(), milliseconds) == WAIT_OBJECT_0;
}

std::vector<std::string> StandInPellacor::Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void StandInPellacor::Record(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
}

const char* StandInPellacor::NameOf(HWND window) {
    if (window == main_) return "pellacor";
    if (window == dialog_) return "dialog";
    if (window == stranger_) return "stranger";
    if (window == box_) return "box";
    return nullptr;
}

DWORD WINAPI StandInPellacor::ThreadMain(void* self) {
    static_cast<StandInPellacor*>(self)->Run();
    return 0;
}

// Only messages being removed from the queue count, so a message that is peeked and left in place
// is not recorded twice. A WM_CLOSE counts only when its window is one of the named ones and still
// exists, so a close that reaches a destroyed dialog leaves no event. The message is always handed
// on to the next hook.
LRESULT CALLBACK StandInPellacor::RecordPosted(int code, WPARAM removal, LPARAM message) {
    const MSG* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && g_standIn != nullptr) {
        const char* name = g_standIn->NameOf(msg->hwnd);
        if (msg->message == WM_QUIT) g_standIn->Record(std::string("quit ") + (name ? name : "?"));
        if (msg->message == WM_CLOSE && name != nullptr && IsWindow(msg->hwnd)) {
            g_standIn->Record(std::string(name) + " closed");
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

// WM_CLOSE destroys the dialog directly. WM_INITDIALOG returns TRUE; every other message returns
// FALSE, so the dialog manager's default handling applies.
INT_PTR CALLBACK StandInPellacor::DialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        DestroyWindow(dialog);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

void StandInPellacor::Run() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kPellacorClassName;
    RegisterClassA(&windowClass);
    // main_ owns dialog_, and dialog_ owns the message box; stranger_ has no owner.
    main_ = CreateWindowExA(0, kPellacorClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                            nullptr, windowClass.hInstance, nullptr);
    dialog_ = CreateEmptyDialog(main_, DialogProc, 0);
    stranger_ = CreateEmptyDialog(nullptr, DialogProc, 0);
    fw::UniqueWindowsHook hook(
        SetWindowsHookExW(WH_GETMESSAGE, RecordPosted, nullptr, GetCurrentThreadId()));

    // The box is found (and reported ready) from inside its own modal loop.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        // This runs inside MessageBoxA's modal loop, which dispatches WM_TIMER. It retries every
        // 10 ms until the box exists, then kills the timer before it publishes box_ and sets
        // ready_.
        HWND box = FindWindowA("#32770", "Stand-in question");
        if (box == nullptr || g_standIn == nullptr) return;
        KillTimer(nullptr, timer);
        g_standIn->box_ = box;
        SetEvent(g_standIn->ready_.get());
    });
    // Blocks until the box closes; only after that is "box returned" recorded and the thread's own
    // message loop entered.
    MessageBoxA(dialog_, "Replace the existing file?", "Stand-in question", MB_OK);
    Record("box returned");

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    Record("loop ended");

    hook.reset();
    for (HWND window : {stranger_, dialog_, main_}) {
        if (IsWindow(window)) DestroyWindow(window);
    }
    UnregisterClassA(kPellacorClassName, windowClass.hInstance);
}
