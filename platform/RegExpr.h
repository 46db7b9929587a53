#pragma once
// Regular expressions on PCRE2, 8-bit, one byte is one character (Windows-1252 text), or
// in the code page the object is switched to: another single-byte Windows page (its letters
// fold case), or UTF-8 (UTF mode with Unicode properties: caseless matching and \w for every
// script; a pattern that is not UTF-8 is read as Windows-1252).
//
// Modifiers: i (caseless), m (multi-line ^ and $), s (dot matches line breaks), g (greedy;
// off means PCRE2_UNGREEDY). A new object has i off, m off, s on, g on. Modifiers may be
// switched at any time; the next match uses them.
//
// Positions follow the program's text convention: the first character is at position 1.
// MatchPos(n) is 0 and MatchLen(n) is 0 when group n did not take part (or does not exist).
#include <chrono>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class ERegExpr : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A match that was still running when the deadline passed.
class ERegExprTimeout : public ERegExpr {
public:
    using ERegExpr::ERegExpr;
};

class TRegExpr {
public:
    static constexpr int MaxSubExpr = 14; // groups 0 to 14 can be asked for

    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    bool ModifierI() const { return FModI; }
    bool ModifierM() const { return FModM; }
    bool ModifierS() const { return FModS; }
    bool ModifierG() const { return FModG; }
    void SetModifierI(bool on) { FModI = on; }
    void SetModifierM(bool on) { FModM = on; }
    void SetModifierS(bool on) { FModS = on; }
    void SetModifierG(bool on) { FModG = on; }

    // The code page of the texts matched from now on (Windows-1252 by default).
    void SetCodePage(int codePage);
    int CodePage() const { return FCodePage; }

    // A point in time after which every match raises ERegExprTimeout, also one that is running
    // then: the engine's own limit counts steps per starting position, so a pattern that
    // backtracks without end on every line of a long text would otherwise run for minutes.
    // No deadline (the default) costs nothing.
    using TClock = std::chrono::steady_clock;
    void SetDeadline(TClock::time_point deadline);
    void ClearDeadline();

    // The pattern is compiled lazily, at the first match with the current modifiers, and
    // kept in a per-object cache: setting the same pattern again costs nothing.
    void SetExpression(const std::string& pattern);
    const std::string& Expression() const { return FExpression; }

    // Raises ERegExpr for an empty or invalid pattern (with the engine's message).
    bool Exec(const std::string& input);
    // Searches again from the end of the last match; after an empty match it starts one
    // character further, so that loops over all matches end.
    bool ExecNext();
    // Searches the current input from the 1-based position pos.
    bool ExecPos(std::size_t pos);

    const std::string& InputString() const { return FInput; }
    int SubExprMatchCount() const; // highest group that took part, -1 without a match
    std::size_t MatchPos(int n = 0) const;
    std::size_t MatchLen(int n = 0) const;
    std::string Match(int n = 0) const;

    // Expands $n, ${n}, $&, ${&} and backslash escapes against the last match.
    std::string Substitute(const std::string& templ) const;

    // Replaces every match in input (left to right, no overlap). With useSubstitution the
    // replacement is a template (see Substitute); otherwise it is inserted literally.
    std::string Replace(const std::string& input, const std::string& replacement,
                        bool useSubstitution = false);
    std::string Replace(const std::string& input, const std::function<std::string(TRegExpr&)>& fn);

    // The pieces between matches (an input without a match gives one piece).
    void Split(const std::string& input, std::vector<std::string>& pieces);

private:
    struct Compiled;
    Compiled& Compile();
    bool Search(std::size_t offset0);

    bool FModI = false, FModM = false, FModS = true, FModG = true;
    int FCodePage = 1252;
    bool FHasDeadline = false;
    TClock::time_point FDeadline;
    void* FMatchContext = nullptr; // pcre2_match_context_8 with the deadline's callout
    std::string FExpression;
    std::string FInput;
    std::unordered_map<std::string, std::unique_ptr<Compiled>> FCache; // key: modifiers + pattern
    Compiled* FCurrent = nullptr;                                      // the last one matched with
    void* FMatchData = nullptr;                                        // pcre2_match_data_8
    bool FMatched = false;
    int FMatchCount = 0; // pairs of the match data that the last match set
    std::string FKey;    // reused for cache look-ups, so that they do not allocate
};
