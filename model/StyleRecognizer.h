#pragma once
// Learns how a dump writes its questions before the scan: which lines start a question (the
// user's formats, "QUESTION 12", "Q12.", "12)", "12 :", markdown headings of any level), how
// choices are marked ("A.", "a)", "(A)", "- A.", "**A:**", task lists), how the answer is given
// ("Correct Answer: B", "Ans: B, D", a ticked box, a key at the end of the file), and which
// lines are page debris (running titles, page footers, watermarks) rather than text.
//
// A line counts as a choice only when its letter continues a series A, B, C... in one marker
// style, so code ("s.toUpperCase();") and prose that starts with "A." or "I." stay text.
//
// The result is the dump cut into the description and the questions, each already split into
// its parts, in the source's bytes; the scan cleans and normalizes the parts as usual.
#include "platform/Lines.h"

#include <string>
#include <vector>

class TRegExpr;
class TFormatterSettings;

struct TRecognisedQuestion {
    TStrings Block;                // the question's lines as found, for the source view
    TStrings Text;                 // the question text
    std::vector<TStrings> Choices; // each choice without its marker
    std::string Answer;            // the answer letters as written ("B, D"), prose, or empty
    TStrings Explanation;
};

struct TRecognisedDump {
    // False when no question start was found: the caller scans the classic way.
    bool Recognised = false;
    TStrings Description;
    std::vector<TRecognisedQuestion> Questions;
    // The question-number pattern used, as a regular expression.
    std::string QuestionPattern;
    // What was recognised, for the user: "QUESTION n / A. / Correct Answer:".
    std::string Style;
};

class TStyleRecognizer {
public:
    // lines: the source after the replacement list; the questions' lines move out of it.
    // regExpr serves the user's formats.
    static TRecognisedDump Recognise(TStrings& lines, const TFormatterSettings& settings,
                                     TRegExpr& regExpr);
};
