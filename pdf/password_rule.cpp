/*
 * Gives kNone for an empty password whatever the confirmation holds; otherwise compares both texts
 * exactly.
 */
#include "pdf/password_rule.h"

namespace password_rule {

State Check(const std::wstring& password, const std::wstring& confirmation) {
    if (password.empty()) return State::kNone;
    return confirmation == password ? State::kConfirmed : State::kUnconfirmed;
}

}  // namespace password_rule
