/*
 * Checks the rules behind delivery that need no mail library: how the attachment name is formed,
 * which return codes map to which string ids, and how a text is cut to a byte capacity on a
 * character boundary, both under a double-byte lead-byte test and in UTF-8. Each capacity counts
 * the terminating zero, so at most capacity minus one bytes of text fit.
 */
#include "app/mail_rules.h"

#include <gtest/gtest.h>

namespace {

// Any dot at all, even a trailing one or an upper-case extension, leaves the name unchanged.
TEST(MailRules, AttachmentNameGetsPdfOnlyWithoutAnyDot) {
    struct Case {
        const wchar_t* name;
        const wchar_t* attachment;
    } cases[] = {
        {L"Report", L"Report.pdf"},
        {L"Report.pdf", L"Report.pdf"},
        {L"a.b", L"a.b"},
        {L"", L".pdf"},
        {L".", L"."},
        {L"v1.", L"v1."},
        {L"Report.PDF", L"Report.PDF"},
        {L"My Report", L"My Report.pdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(mail::AttachmentName(c.name), c.attachment) << c.name;
}

// Codes 2 to 26 except 7 map to consecutive ids; 0, 1, 7 and anything above 26 give 0.
TEST(MailRules, ReturnCodesAndTheirStrings) {
    const std::pair<unsigned long, unsigned> shown[] = {
        {2, 32821},  {3, 32822},  {4, 32823},  {5, 32824},  {6, 32825},  {8, 32826},
        {9, 32827},  {10, 32828}, {11, 32829}, {12, 32830}, {13, 32831}, {14, 32832},
        {15, 32833}, {16, 32834}, {17, 32835}, {18, 32836}, {19, 32837}, {20, 32838},
        {21, 32839}, {22, 32840}, {23, 32841}, {24, 32842}, {25, 32843}, {26, 32844},
    };
    for (auto [code, id] : shown) EXPECT_EQ(mail::ErrorStringId(code), id) << code;
    for (unsigned long code : {0ul, 1ul, 7ul, 27ul, 100ul, 0xFFFFFFFFul})
        EXPECT_EQ(mail::ErrorStringId(code), 0u) << code;
}

// A double-byte code page: lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes may be ASCII.
bool IsLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
// Treats every byte as a whole character.
bool NoLead(unsigned char) {
    return false;
}

// A lead byte takes its next byte with it, even '\'; e.g. "a" plus two two-byte characters in
// capacity 5: "a" uses 1, the first pair brings it to 3, and a second pair would fill all 5 with
// no room for the zero, so 3.
TEST(MailRules, TextIsCutOnACharacterBoundary) {
    struct Case {
        std::string text;
        size_t capacity;
        mail::LeadBytePredicate lead;
        size_t fitting;
    } cases[] = {
        {"abcd", 5, NoLead, 4},  // with its zero exactly
        {"abcde", 5, NoLead, 4},
        {"\x82\xA0\x82\xA0", 5, IsLead, 4},
        {"a\x82\xA0\x82\xA0", 5, IsLead, 3},  // the second character would leave no zero
        {"\x95\\x", 3, IsLead, 2},            // '\' is a trail byte here, not a character
        {"\x95\\x", 2, IsLead, 0},
        {"a\x95", 5, IsLead, 2},  // a lead byte without its trail stands alone
        {"\xE0\x40", 5, NoLead, 2},
        {"abc", 1, NoLead, 0},
        {"abc", 0, NoLead, 0},
        {"", 5, IsLead, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mail::FittingLength(c.text, c.capacity, c.lead), c.fitting)
            << c.text << " in " << c.capacity;
}

// Sequences are kept whole; e.g. capacity 4 fits "a" plus the two-byte character (3 bytes and the
// zero), and the three-byte character needs capacity 7.
TEST(MailRules, Utf8TextIsCutOnACharacterBoundary) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";  // a, e acute, euro sign
    const std::pair<size_t, size_t> fitting[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1},  {4, 3},
                                                 {5, 3}, {6, 3}, {7, 6}, {100, 6}};
    for (auto [capacity, length] : fitting)
        EXPECT_EQ(mail::Utf8FittingLength(text, capacity), length) << capacity;
}

}  // namespace
