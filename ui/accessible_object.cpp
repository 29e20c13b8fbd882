/*
 * Gives a control its own IAccessible when asked for its client object. AnswerGetObject creates
 * the system's standard object for the control and wraps it in ControlAccessible. The wrapper
 * answers name, role, state, shortcut and default action for the control itself from an
 * AccessibleInfo and the window's live state, and forwards most other questions, and every child
 * id, to the wrapped object. It owns one reference to the system object and deletes itself when
 * its count reaches zero. AccessKeyOf and WithoutAccessKey read a label's & marker for the
 * shortcut and the spoken name.
 */
#include "ui/accessible_object.h"

#include <oleacc.h>

#include <new>
#include <utility>

// The interface's id is taken with __uuidof: mingw's oleacc import library also exports an
// IID_IAccessible, which the linker can pick in place of the value and so ask for no interface.

namespace ui {
namespace {

// Only requests about the control itself are answered here; any other child id is passed to the
// system object.
bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

BSTR Copy(const std::wstring& text) {
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

class ControlAccessible final : public IAccessible {
public:
    ControlAccessible(HWND control, IAccessible* system, AccessibleInfo info)
        : control_(control), system_(system), info_(std::move(info)) {}

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        // All three ids get the same pointer, since the class derives only from IAccessible.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
            riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&references_); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = ::InterlockedDecrement(&references_);
        // At zero the object deletes itself, and the private destructor releases the system
        // object.
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: not offered; clients use the interface's own methods.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        return E_NOTIMPL;
    }

    // What this object says itself.
    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child)) return system_->get_accName(child, name);
        if (name == nullptr) return E_POINTER;
        *name = Copy(WithoutAccessKey(info_.name));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child)) return system_->get_accRole(child, role);
        if (role == nullptr) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = info_.role;
        return S_OK;
    }
    STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
        if (!IsSelf(child)) return system_->get_accState(child, state);
        if (state == nullptr) return E_POINTER;
        // The state always includes focusable; the other bits are read live from the window. A
        // visible, enabled, unfocused checkbox that is checked reports FOCUSABLE | CHECKED.
        LONG bits = STATE_SYSTEM_FOCUSABLE;
        if (!::IsWindowVisible(control_)) bits |= STATE_SYSTEM_INVISIBLE;
        if (!::IsWindowEnabled(control_)) bits |= STATE_SYSTEM_UNAVAILABLE;
        if (::GetFocus() == control_) bits |= STATE_SYSTEM_FOCUSED;
        if (IsChoice() &&
            ::SendMessageW(control_, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED))
            bits |= STATE_SYSTEM_CHECKED;
        if (info_.role == ROLE_SYSTEM_PUSHBUTTON &&
            (::SendMessageW(control_, BM_GETSTATE, 0, 0) & BST_PUSHED))
            bits |= STATE_SYSTEM_PRESSED;
        // Password edits are marked protected, which matches get_accValue giving no text for them.
        if (info_.role == ROLE_SYSTEM_TEXT && (::GetWindowLongW(control_, GWL_STYLE) & ES_PASSWORD))
            bits |= STATE_SYSTEM_PROTECTED;
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        if (!IsSelf(child)) return system_->get_accKeyboardShortcut(child, shortcut);
        if (shortcut == nullptr) return E_POINTER;
        *shortcut = nullptr;
        wchar_t key = AccessKeyOf(info_.name);
        // With no access key the result is S_FALSE and a null string; "&Open" gives "Alt+O".
        if (key == 0) return S_FALSE;
        *shortcut = Copy(std::wstring(L"Alt+") + key);
        return *shortcut != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!IsSelf(child)) return system_->get_accDefaultAction(child, action);
        if (action == nullptr) return E_POINTER;
        *action = nullptr;
        const wchar_t* text = nullptr;
        if (info_.role == ROLE_SYSTEM_PUSHBUTTON) text = L"Press";
        if (info_.role == ROLE_SYSTEM_RADIOBUTTON) text = L"Select";
        if (info_.role == ROLE_SYSTEM_CHECKBUTTON)
            text =
                ::SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"Uncheck" : L"Check";
        // Roles other than the three button kinds have no default action to name.
        if (text == nullptr) return S_FALSE;
        *action = ::SysAllocString(text);
        return *action != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP accDoDefaultAction(VARIANT child) override {
        if (!IsSelf(child)) return system_->accDoDefaultAction(child);
        // Text fields have no action; any other enabled control is sent a click.
        if (info_.role == ROLE_SYSTEM_TEXT) return DISP_E_MEMBERNOTFOUND;
        if (!::IsWindowEnabled(control_)) return E_FAIL;
        ::PostMessageW(control_, BM_CLICK, 0, 0);  // clients must not wait for the dialog's work
        return S_OK;
    }

    // The rest is the system's.
    STDMETHODIMP get_accParent(IDispatch** parent) override {
        return system_->get_accParent(parent);
    }
    STDMETHODIMP get_accChildCount(long* count) override {
        return system_->get_accChildCount(count);
    }
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
        return system_->get_accChild(child, out);
    }
    STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
        // A password is never read out.
        if (IsSelf(child) && info_.role == ROLE_SYSTEM_TEXT &&
            (::GetWindowLongW(control_, GWL_STYLE) & ES_PASSWORD)) {
            if (value == nullptr) return E_POINTER;
            *value = nullptr;
            return S_FALSE;
        }
        return system_->get_accValue(child, value);
    }
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
        return system_->get_accDescription(child, text);
    }
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
        return system_->get_accHelp(child, help);
    }
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    STDMETHODIMP get_accFocus(VARIANT* child) override { return system_->get_accFocus(child); }
    STDMETHODIMP get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    STDMETHODIMP accSelect(long flags, VARIANT child) override {
        return system_->accSelect(flags, child);
    }
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                             VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_->accNavigate(direction, start, end);
    }
    STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
        return system_->accHitTest(x, y, child);
    }
    STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

private:
    // Private, so that only Release can end the object.
    ~ControlAccessible() { system_->Release(); }
    bool IsChoice() const {
        return info_.role == ROLE_SYSTEM_RADIOBUTTON || info_.role == ROLE_SYSTEM_CHECKBUTTON;
    }

    // Starts at 1 because the creator holds the first reference.
    LONG references_ = 1;
    HWND control_;
    IAccessible* system_;  // owned reference
    AccessibleInfo info_;
};

}  // namespace

wchar_t AccessKeyOf(const std::wstring& label) {
    // The loop stops before the last character, so a trailing & names no key. For "&&Fish &chips"
    // the pair is skipped and the key is C, upper-cased by CharUpperW.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != L'&') continue;
        if (label[i + 1] != L'&') {
            wchar_t key[2] = {label[i + 1], 0};
            ::CharUpperW(key);
            return key[0];
        }
        ++i;  // "&&"
    }
    return 0;
}

std::wstring WithoutAccessKey(const std::wstring& label) {
    std::wstring plain;
    for (size_t i = 0; i < label.size(); ++i) {
        // Each & followed by a character is dropped and that character is kept, so "&&" becomes
        // "&" and "&Save" becomes "Save"; a trailing & stays.
        if (label[i] == L'&' && i + 1 < label.size()) ++i;
        plain += label[i];
    }
    return plain;
}

LRESULT AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const AccessibleInfo& info) {
    // Only the client object is replaced; any other object id gets 0.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
    try {
        AccessibleInfo copy = info;  // the one step that can throw, before anything is held
        IAccessible* system = nullptr;
        // If the system object cannot be created, the answer is 0, the same as for an object id
        // that is not handled.
        if (FAILED(::CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                               reinterpret_cast<void**>(&system))) ||
            system == nullptr)
            return 0;
        auto* object = new (std::nothrow) ControlAccessible(control, system, std::move(copy));
        if (object == nullptr) {
            system->Release();
            return 0;
        }
        // If LresultFromObject fails, it returns an error and holds no reference, so the Release
        // below frees the object and, with it, the system object.
        LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, object);
        object->Release();  // the result holds its own reference
        return result;
    } catch (...) {
        return 0;  // a copy of the name failed: the system's own answer will do
    }
}

}  // namespace ui
