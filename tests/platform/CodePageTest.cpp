#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToWin1252(Win1252ToUtf16(all)), all);
}

TEST(CodePage, KnownCharacters) {
    EXPECT_EQ(Win1252ToUtf8("\x80\xE9\x8A\x9F"), "\u20AC\u00E9\u0160\u0178");
    EXPECT_EQ(Win1252ToUtf16("\x80\xE9\x81\x9D"), u"\u20AC\u00E9\u0081\u009D");
    EXPECT_EQ(Utf8ToWin1252("caf\u00E9 \u2013 \u2122"), "caf\xE9 \x96 \x99");
    EXPECT_EQ(Utf16ToWin1252(u"\u201Cq\u201D"), "\x93q\x94");
}

TEST(CodePage, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
    const std::pair<std::string, std::string> utf8[] = {
        {"\u65E5\u672C", "??"},       // outside the code page
        {"a\U0001F600b", "a?b"},      // four bytes, one character
        {"\xC3", "?"},                // cut short
        {"\xC3(", "?("},              // not a continuation byte
        {"\xC0\xAF", "??"},           // overlong
        {"\xED\xA0\x80", "???"},      // a surrogate
        {"\xF4\x90\x80\x80", "????"}, // past U+10FFFF
        {"\x80z", "?z"},              // a lone continuation byte
    };
    for (const auto& [in, out] : utf8)
        EXPECT_EQ(Utf8ToWin1252(in), out) << testing::PrintToString(in);
    EXPECT_EQ(Utf16ToWin1252(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(Utf16ToWin1252(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
    EXPECT_EQ(Utf16ToWin1252(u"\u0100"), "?");
}
