#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <ios>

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

// The one decoder: a sequence is a character only when it is the shortest form of one.
TEST(CodePage, DecoderTakesOnlyWellFormedSequences) {
    const struct {
        std::string Bytes;
        bool Valid;
        char32_t Character;
    } cases[] = {
        {"A", true, U'A'},
        {"\xC3\xA9", true, U'\u00E9'},
        {"\xE2\x80\x90", true, U'\u2010'},
        {"\xF0\x9F\x99\x82", true, U'\U0001F642'},
        {"\xC0\xAF", false, 0},          // overlong "/"
        {"\xE0\x80\xAF", false, 0},      // overlong in three bytes
        {"\xF0\x80\x80\xAF", false, 0},  // overlong in four bytes
        {"\xED\xA0\x80", false, 0},      // a surrogate
        {"\xF4\x90\x80\x80", false, 0},  // past U+10FFFF
        {"\xE2\x80", false, 0},          // cut short
        {"\x80", false, 0},              // a lone continuation byte
    };
    for (const auto& c : cases) {
        std::size_t i = 0;
        char32_t decoded = 0;
        EXPECT_EQ(DecodeUtf8(c.Bytes, i, decoded), c.Valid) << testing::PrintToString(c.Bytes);
        if (c.Valid) {
            EXPECT_EQ(decoded, c.Character);
            EXPECT_EQ(i, c.Bytes.size());
        } else {
            EXPECT_EQ(i, 0u);
        }
        EXPECT_EQ(IsWellFormedUtf8(c.Bytes), c.Valid);
    }
}

// The page of a text: Windows-1252 whenever it holds it, else the single-byte page of its
// script, else UTF-8.
TEST(CodePage, ChoosesThePageThatHoldsTheText) {
    const std::pair<std::string, int> cases[] = {
        {"plain ASCII", 1252},
        {"Gr\u00F6\u00DFe \u20AC \u201Cquoted\u201D", 1252},
        {"\u041F\u0440\u0438\u0432\u0456\u0442 \u0457\u0436\u0430\u043A", 1251},
        {"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105", 1250},
        {"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1", 1253},
        {"\u0130stanbul \u011F\u015F\u0131", 1254},
        {"\u05E9\u05DC\u05D5\u05DD", 1255},
        {"\u0645\u0631\u062D\u0628\u0627", 1256},
        {"Lietuvi\u0173 \u0117", 1257},
        {"Ti\u1EBFng Vi\u1EC7t", 1258}, // held as letter and combining tone mark
        {"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", 874},
        {"\u65E5\u672C\u8A9E", 65001},
        {"smile \U0001F642", 65001},
        {"\u041F\u0440\u0438 \u0395\u03BB", 65001}, // two scripts, no page holds both
        {"Host\u2010based", 65001},
    };
    for (const auto& [text, page] : cases) {
        TCodePageChooser chooser;
        ASSERT_TRUE(chooser.AddUtf8(text));
        EXPECT_EQ(chooser.Choose(), page) << text;
    }
    TCodePageChooser chooser;
    EXPECT_FALSE(chooser.AddUtf8("caf\xE9"));
}

// A character a page lacks gets a stand-in; only where none fits is it '?', and counted.
TEST(CodePage, StandInsWhereThePageLacksACharacter) {
    const struct {
        char32_t Character;
        int Page;
        std::string Bytes;
    } cases[] = {
        {U'\u2010', 1252, "-"},      {U'\u2212', 1252, "-"},     {U'\u2192', 1252, "->"},
        {U'\u2264', 1252, "<="},     {U'\u2265', 1251, ">="},    {U'\u0103', 1252, "a"},
        {U'\u0103', 1250, "\xE3"},   {U'\u0142', 1252, "l"},     {U'\uFB01', 1253, "fi"},
        {U'\u207B', 1252, "-"},      {U'\u00E9', 1251, "e"},     {U'\u2713', 1252, ""},
        {U'\u65E5', 1251, ""},       {U'\u20AC', 1251, "\x88"},  {U'\u00E9', 65001, "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeCharacter(c.Character, c.Page), c.Bytes)
            << std::hex << static_cast<unsigned>(c.Character) << " in " << std::dec << c.Page;

    std::size_t unfit = 0;
    EXPECT_EQ(FromUtf8("Rom\u00E2n\u0103 \u2713 \u65E5", 1252, &unfit), "Rom\xE2na ? ?");
    EXPECT_EQ(unfit, 2u);
    EXPECT_EQ(FromUtf8("\u041A\u0438\u0457\u0432", 1251, &unfit), "\xCA\xE8\xBF\xE2");
    EXPECT_EQ(unfit, 2u);
}

// Text of every supported page comes back from UTF-8 and UTF-16 as it was.
TEST(CodePage, EveryPageRoundTrips) {
    for (int page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        std::string all;
        for (int b = 0x20; b < 256; ++b)
            if (CodePageToCodePoint(page, static_cast<unsigned char>(b)) != 0xFFFD)
                all += static_cast<char>(b);
        EXPECT_EQ(FromUtf8(ToUtf8(all, page), page), all) << page;
        EXPECT_EQ(FromUtf16(ToUtf16(all, page), page), all) << page;
    }
    const std::string mixed = "\u041F \u0395 \u65E5 \U0001F642";
    EXPECT_EQ(FromUtf16(ToUtf16(mixed, CpUtf8), CpUtf8), mixed);
    EXPECT_EQ(CharacterCount(mixed, CpUtf8), 7u);
    EXPECT_EQ(CharacterCount(mixed, 1252), mixed.size());
}
