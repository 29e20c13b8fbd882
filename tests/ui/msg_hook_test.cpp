// Message hook chains on real windows: order, unlinking, window destruction, Default().
#include "ui/msg_hook.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/current_message.h"

namespace {

// Both messages lie in the WM_APP range, which the system leaves to applications. LoggingWnd
// answers each with 100, so a result of 100 shows that the message passed through every hook down
// to the window's own procedure.
constexpr UINT kPing = WM_APP + 1;
constexpr UINT kNested = WM_APP + 2;

// A window object whose own procedure logs the test messages it receives.
class LoggingWnd : public CWnd {
public:
    // A second RegisterClassW with the same name fails, and the class that is already registered
    // is used. CreateEx makes a 10 by 10 popup, so m_hWnd is set once the constructor returns.
    explicit LoggingWnd(std::vector<std::string>* log) : log_(log) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiHookTestWindow";
        ::RegisterClassW(&wc);
        CreateEx(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    }
    // Destroys the window only when m_hWnd is not already null, for example after a test has
    // called DestroyWindow itself.
    ~LoggingWnd() override {
        if (m_hWnd != nullptr) DestroyWindow();
    }
    // Called from the window's own procedure on WM_NCDESTROY, so a test can inspect the hooks
    // during the last message the window handles.
    std::function<void()> onNcDestroy;
    std::vector<WPARAM> pingParams;

protected:
    // Answers both test messages itself without calling the base. Only kPing's wParam is recorded,
    // so the Default() test can count how often the outer message arrived and with which
    // parameter.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kPing || message == kNested) {
            log_->push_back(message == kPing ? "window" : "window-nested");
            if (message == kPing) pingParams.push_back(wParam);
            return 100;
        }
        if (message == WM_NCDESTROY && onNcDestroy) onNcDestroy();
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<std::string>* log_;
};

class NamedHook : public CMsgHook {
public:
    NamedHook(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    // When this is set, its return value becomes the hook's result for kPing, and later hooks see
    // the message only if it calls Default().
    std::function<LRESULT(NamedHook&)> onPing;
    bool sawNcDestroy = false;
    using CMsgHook::Default;

    // The name is logged before the message is passed on, so the log lists the hooks in the order
    // the chain runs them.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NCDESTROY) sawNcDestroy = true;
        if (message == kPing) {
            log_->push_back(name_);
            if (onPing) return onPing(*this);
        }
        return CMsgHook::WindowProc(message, wParam, lParam);
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

using Log = std::vector<std::string>;

// Members are built in declaration order: the window exists before ownProc reads its procedure, so
// ownProc holds the unhooked procedure. In reverse order, newer and older are destroyed before the
// window.
class MsgHook : public ::testing::Test {
protected:
    Log log;
    LoggingWnd window{&log};
    WNDPROC ownProc = Proc();
    NamedHook older{"older", &log};
    NamedHook newer{"newer", &log};

    WNDPROC Proc() const {
        return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window.m_hWnd, GWLP_WNDPROC));
    }
    // Clears the log, sends kPing, checks that 100 came back to the caller and returns the names
    // in the order they ran.
    Log Ping() {
        log.clear();
        EXPECT_EQ(window.SendMessage(kPing), 100);
        return log;
    }
};

// Both hooks share a single subclassing. The window procedure is HookWndProc, the map points to
// the newest hook, and every hook stores the same ownProc, so whichever hook leaves last can put
// it back.
TEST_F(MsgHook, ChainRunsNewestFirstAndUnlinksFromEitherEnd) {
    ASSERT_NE(window.m_hWnd, nullptr);
    ASSERT_TRUE(older.HookWindow(&window));
    ASSERT_TRUE(newer.HookWindow(&window));
    EXPECT_EQ(Proc(), &HookWndProc);
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), &newer);
    EXPECT_EQ(newer.next, &older);
    EXPECT_EQ(newer.oldWndProc, ownProc);
    EXPECT_EQ(older.oldWndProc, ownProc);
    EXPECT_EQ(Ping(), (Log{"newer", "older", "window"}));

    // The newer goes: the older becomes the head, the window stays hooked.
    newer.HookWindow(nullptr);
    EXPECT_EQ(newer.wnd, nullptr);
    EXPECT_EQ(newer.oldWndProc, nullptr);
    EXPECT_EQ(Proc(), &HookWndProc);
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), &older);
    EXPECT_EQ(Ping(), (Log{"older", "window"}));

    // The older goes from under a newer one: relinked, head unchanged.
    newer.HookWindow(&window);
    older.HookWindow(nullptr);
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), &newer);
    EXPECT_EQ(newer.next, nullptr);
    EXPECT_EQ(Ping(), (Log{"newer", "window"}));

    // The last goes: exactly the window's own procedure is back.
    newer.HookWindow(nullptr);
    EXPECT_EQ(Proc(), ownProc);
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), nullptr);
    EXPECT_EQ(Ping(), (Log{"window"}));
}

TEST_F(MsgHook, HookingTwiceMovesToTheHeadAndUnhookingTwiceIsHarmless) {
    older.HookWindow(&window);
    newer.HookWindow(&window);
    // After this call older is the head with next pointing at newer, and newer's next is null.
    older.HookWindow(&window);  // already installed: taken off, then put on as the newest
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), &older);
    EXPECT_EQ(older.next, &newer);
    EXPECT_EQ(newer.next, nullptr);
    EXPECT_EQ(Ping(), (Log{"older", "newer", "window"}));

    older.HookWindow(nullptr);
    older.HookWindow(nullptr);
    EXPECT_EQ(Ping(), (Log{"newer", "window"}));
    newer.HookWindow(nullptr);
    EXPECT_EQ(Proc(), ownProc);

    // A CWnd that has no window cannot be hooked: HookWindow returns false and wnd stays null.
    CWnd noWindow;
    EXPECT_FALSE(older.HookWindow(&noWindow));
    EXPECT_EQ(older.wnd, nullptr);
}

// By the time the window's own procedure handles WM_NCDESTROY, every hook has been unlinked and
// the original procedure restored, and neither hook has seen WM_NCDESTROY.
TEST_F(MsgHook, DestroyingTheWindowDetachesEveryHookBeforeItsOwnProcedureEnds) {
    older.HookWindow(&window);
    newer.HookWindow(&window);
    bool checked = false;
    window.onNcDestroy = [&] {
        checked = true;
        EXPECT_EQ(older.wnd, nullptr);
        EXPECT_EQ(older.oldWndProc, nullptr);
        EXPECT_EQ(newer.wnd, nullptr);
        EXPECT_EQ(newer.oldWndProc, nullptr);
        EXPECT_EQ(Proc(), ownProc);
        EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), nullptr);
    };
    ASSERT_TRUE(window.DestroyWindow());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(older.sawNcDestroy || newer.sawNcDestroy);
}

// The nested kNested send runs through the same chain, but only the window logs it. Afterwards the
// current message is still kPing with wParam 41, and Default() passes it on to older and then to
// the window.
TEST_F(MsgHook, DefaultPassesOnTheDispatchedMessageAfterNestedSends) {
    older.HookWindow(&window);
    newer.HookWindow(&window);
    newer.onPing = [&](NamedHook& self) {
        // A nested dispatch through the same chain, then the outer message goes on unchanged.
        window.SendMessage(kNested, 1, 2);
        const MSG* current = fw::GetCurrentMessage();
        EXPECT_EQ(current->message, kPing);
        EXPECT_EQ(current->wParam, 41u);
        return self.Default();
    };
    log.clear();
    EXPECT_EQ(window.SendMessage(kPing, 41, 42), 100);
    EXPECT_EQ(log, (Log{"newer", "window-nested", "older", "window"}));
    // Holds only 41, because the window received kPing once, with the outer parameters.
    EXPECT_EQ(window.pingParams, (std::vector<WPARAM>{41}));
}

// shortLived is destroyed while it sits under older in the chain. Its destructor unlinks it,
// leaving older as the only hook.
TEST_F(MsgHook, DestroyingAnInstalledHookTakesItOff) {
    {
        NamedHook shortLived("short", &log);
        shortLived.HookWindow(&window);
        older.HookWindow(&window);
    }
    EXPECT_EQ(GetHookMap().Lookup(window.m_hWnd), &older);
    EXPECT_EQ(older.next, nullptr);
    EXPECT_EQ(Ping(), (Log{"older", "window"}));
    older.HookWindow(nullptr);
    EXPECT_EQ(Proc(), ownProc);
}

}  // namespace
