// The learning-platform exports read back by readers we did not write where one exists:
// gift-pegjs for GIFT, xmllint and pugixml for Moodle XML and QTI, Python's zipfile for the
// package; Aiken by a reader that follows Moodle's documented rules. Each reader prints what it
// understood in one summary form, which is compared with the expected summary of the fixture.
#include "model/PlatformExport.h"

#include "ExamTestSupport.h"
#include "WorkFolder.h"
#include "model/MoodleFormats.h"
#include "tests/platform/RunProgram.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path Fixtures = fs::path(ORVANE_FIXTURES) / "model" / "platform";
const fs::path Picture = fs::path(ORVANE_FIXTURES) / "model" / "picture.jpg";
const fs::path GiftReader = fs::path(ORVANE_TEST_TOOLS) / "gift-read.js";

// Args is taken by value, so putting the env program in front leaves the caller's list untouched.
TRunResult RunTool(const TTempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/env"); // finds the tool on PATH
    return RunProgram(folder, args);
}

// Asks a shell's command -v whether the tool is on PATH; any nonzero exit, from a missing tool or
// a missing shell, reads as not having it.
bool HaveTool(const TTempFolder& folder, const std::string& tool) {
    return RunTool(folder, {"sh", "-c", "command -v " + tool}).Exit == 0;
}

// Each alphabet character adds six bits, and once eight or more are pending the top eight form the
// next byte. Four characters give 24 bits and so three bytes. Two characters before padding give
// 12 bits: one byte plus four leftover bits, which are dropped. Older bits shift off the top of
// bits, but only the lowest count plus eight are ever read.
std::string Base64Decode(std::string_view text) {
    static const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const auto at = Alphabet.find(c);
        if (at == std::string::npos)
            continue; // padding and line breaks
        bits = bits << 6 | static_cast<unsigned>(at);
        count += 6;
        if (count >= 8) {
            count -= 8;
            result += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return result;
}

// The names of the @@PLUGINFILE@@ or relative pictures an HTML text shows, percent-decoded.
std::vector<std::string> PictureSources(const std::string& html, const std::string& folder) {
    std::vector<std::string> names;
    const std::string lead = "<img src=\"" + folder;
    // Only sources written exactly as <img src=" followed by the folder are found. Each search
    // restarts one past the last match, so every occurrence is listed, duplicates included.
    for (auto at = html.find(lead); at != std::string::npos; at = html.find(lead, at + 1)) {
        const auto start = at + lead.size();
        // If no closing quote follows, find returns npos and substr takes the rest of the text.
        const std::string encoded = html.substr(start, html.find('"', start) - start);
        std::string name;
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            // A % is decoded only when two characters follow it, which stoi reads as hexadecimal,
            // so exhibit%201.jpg becomes "exhibit 1.jpg". A % near the end is kept as it is.
            if (encoded[i] == '%' && i + 2 < encoded.size()) {
                name += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                name += encoded[i];
            }
        }
        names.push_back(name);
    }
    return names;
}

// "picture: NAME same" when the bytes are the fixture picture's.
std::string PictureLine(const std::string& name, const std::string& bytes) {
    // The fixture picture is read again on every call and compared byte for byte.
    return "  picture: " + name + (bytes == ReadFile(Picture) ? " same" : " DIFFERENT") + "\n";
}

// ---- Moodle XML, read with pugixml ----

std::string ReadMoodleXml(const std::string& xml) {
    // Turns a Moodle XML quiz into the summary form. A category gives one line. Every other
    // question gives its type and name, then its text, answers and general feedback, and each of
    // these is followed by one line per picture it shows.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    // A parse failure gives a single line with pugixml's description, so the summary comparison
    // fails and shows why.
    if (!parsed)
        return std::string("unreadable: ") + parsed.description();
    std::ostringstream out;
    for (pugi::xml_node question : document.child("quiz").children("question")) {
        const std::string type = question.attribute("type").value();
        if (type == "category") {
            out << "category: " << question.child("category").child_value("text") << "\n";
            continue;
        }
        out << "question: " << type << " " << question.child("name").child_value("text") << "\n";
        // A missing <single> element counts as single-answer; only the literal text false makes
        // the question multiple-answer.
        const bool single = std::string(question.child_value("single")) != "false";
        // Every picture a text shows must come as a file of the same element.
        auto text = [&](pugi::xml_node node, const char* label) {
            const std::string html = node.child_value("text");
            // Empty or absent text gives no line at all, so a question without general feedback
            // adds nothing.
            if (html.empty())
                return;
            out << "  " << label << ": " << html << "\n";
            for (const std::string& name : PictureSources(html, "@@PLUGINFILE@@/")) {
                pugi::xml_node file = node.find_child_by_attribute("file", "name", name.c_str());
                out << (file ? PictureLine(name, Base64Decode(file.child_value()))
                             : "  picture: " + name + " MISSING\n");
            }
        };
        text(question.child("questiontext"), "text");
        for (pugi::xml_node answer : question.children("answer")) {
            const std::string fraction = answer.attribute("fraction").value();
            // Single-answer questions show fraction 100 as right, 0 as wrong and anything else as
            // a percentage; multiple-answer questions always show the percentage, for example 50%.
            const std::string mark = !single             ? fraction + "%"
                                     : fraction == "100" ? "right"
                                     : fraction == "0"   ? "wrong"
                                                         : fraction + "%";
            text(answer, ("choice: " + mark).c_str());
        }
        text(question.child("generalfeedback"), "feedback");
    }
    return out.str();
}

// ---- Aiken, read by Moodle's documented rules ----

// One question line, then choice lines "X. text" or "X) text" with a capital letter, then
// "ANSWER: X". Lines are trimmed; blank lines are passed over.
std::string ReadAiken(const std::string& text) {
    // Holds the pending question and its choices until an ANSWER line closes them. Any line that
    // breaks this order ends reading, with an ERROR line after what was read so far.
    std::ostringstream out;
    std::istringstream in(text);
    std::string line, question;
    std::vector<std::string> choices;
    while (std::getline(in, line)) {
        line = Trim(line);
        // Lines shorter than two characters, blanks included, are skipped.
        if (line.size() < 2)
            continue;
        // A choice needs a capital letter, then a dot or parenthesis, then a space or tab. A bare
        // "A." or "a. x" falls through and is taken as question text.
        if (line[0] >= 'A' && line[0] <= 'Z' && (line[1] == '.' || line[1] == ')') && line.size() > 2 &&
            (line[2] == ' ' || line[2] == '\t')) {
            if (question.empty())
                return out.str() + "ERROR: a choice before any question\n";
            choices.push_back(Trim(line.substr(2)));
        } else if (line.rfind("ANSWER:", 0) == 0) {
            // Only the first letter after ANSWER: counts: "ANSWER: C" gives right 2, the third
            // choice. A lowercase letter lands far past the last choice and fails the range check
            // below.
            const std::string letter = Trim(line.substr(7)).substr(0, 1);
            const int right = letter.empty() ? -1 : letter[0] - 'A';
            // At least two choices are needed, and the letter must name one of them.
            if (choices.size() < 2 || right < 0 || right >= static_cast<int>(choices.size()))
                return out.str() + "ERROR: " + line + " does not fit the choices\n";
            out << "question: " << question << "\n";
            for (std::size_t c = 0; c < choices.size(); ++c)
                out << "  choice: " << (static_cast<int>(c) == right ? "right: " : "wrong: ") << choices[c]
                    << "\n";
            question.clear();
            choices.clear();
        } else {
            // Two question lines in a row are an error, since a question here is a single line.
            if (!question.empty())
                return out.str() + "ERROR: question without an answer: " + question + "\n";
            question = line;
        }
    }
    // A question still pending at the end is reported after everything already read.
    if (!question.empty())
        out << "ERROR: unfinished question " << question << "\n";
    return out.str();
}

// ---- QTI package: Python's zipfile takes it apart, xmllint and pugixml read the parts ----

std::string ReadQti(const TTempFolder& folder, const fs::path& package) {
    // Unpacks into the folder's unpacked directory with python3 -m zipfile -e. It then checks the
    // manifest against the unpacked files, runs xmllint on each XML part and reads the assessment
    // into the summary form.
    const fs::path unpacked = folder / "unpacked";
    const TRunResult unzip =
        RunTool(folder, {"python3", "-m", "zipfile", "-e", package.string(), unpacked.string()});
    if (unzip.Exit != 0)
        return "unzip failed: " + unzip.Err;
    std::ostringstream out;
    pugi::xml_document manifest;
    if (!manifest.load_file((unpacked / "imsmanifest.xml").c_str()))
        return "no manifest";
    std::string assessmentFile;
    std::set<std::string> listed; // files the manifest names
    for (pugi::xml_node resource : manifest.child("manifest").child("resources").children("resource")) {
        // The assessment is the first file of a resource typed imsqti_xmlv1p2; if several such
        // resources exist, the last one wins.
        if (std::string(resource.attribute("type").value()) == "imsqti_xmlv1p2")
            assessmentFile = resource.child("file").attribute("href").value();
        // Files of every resource, not only the assessment's, count as listed.
        for (pugi::xml_node file : resource.children("file"))
            listed.insert(file.attribute("href").value());
    }
    for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = fs::relative(entry.path(), unpacked).string();
        std::string href;
        // Manifest hrefs write spaces as %20, so the relative path is encoded the same way before
        // the lookup: "images/exhibit 1.jpg" is looked for as images/exhibit%201.jpg. No other
        // character is encoded.
        for (char c : relative)
            href += c == ' ' ? std::string("%20") : std::string(1, c);
        if (relative != "imsmanifest.xml" && !listed.count(href))
            out << "file not in the manifest: " << relative << "\n";
        // Every .xml part, the manifest included, must pass xmllint; its error output goes into
        // the summary.
        if (entry.path().extension() == ".xml") {
            const TRunResult lint = RunTool(folder, {"xmllint", "--noout", entry.path().string()});
            if (lint.Exit != 0)
                out << "xmllint: " << lint.Err;
        }
    }
    pugi::xml_document document;
    // Problems already found stay in front of the no-assessment line.
    if (!document.load_file((unpacked / assessmentFile).c_str()))
        return out.str() + "no assessment " + assessmentFile;
    pugi::xml_node assessment = document.child("questestinterop").child("assessment");
    out << "assessment: " << assessment.attribute("title").value() << "\n";
    for (pugi::xml_node item : assessment.child("section").children("item")) {
        std::string type;
        // The type is the fieldentry of the question_type metadata field. With several such fields
        // the last one wins, and with none the line shows an empty type.
        for (pugi::xml_node field :
             item.child("itemmetadata").child("qtimetadata").children("qtimetadatafield"))
            if (std::string(field.child_value("fieldlabel")) == "question_type")
                type = field.child_value("fieldentry");
        out << "question: " << type << " " << item.attribute("title").value() << "\n";
        // Unlike the Moodle reader, this prints the label even when mattext is empty. Pictures are
        // looked up as files in an images folder beside the assessment file.
        auto text = [&](pugi::xml_node material, const std::string& label) {
            const std::string html = material.child("material").child_value("mattext");
            out << "  " << label << ": " << html << "\n";
            for (const std::string& name : PictureSources(html, "images/")) {
                const fs::path file = (unpacked / assessmentFile).parent_path() / "images" / name;
                out << (fs::exists(file) ? PictureLine(name, ReadFile(file))
                                         : "  picture: " + name + " MISSING\n");
            }
        };
        pugi::xml_node presentation = item.child("presentation");
        text(presentation, "text");
        // The right choices: those a full-score condition asks for (and not under <not>).
        std::set<std::string> right;
        for (pugi::xml_node condition : item.child("resprocessing").children("respcondition")) {
            // Only conditions that set the score to exactly 100 mark choices right; conditions
            // giving partial credit are passed over.
            if (std::string(condition.child_value("setvar")) != "100")
                continue;
            // varequal is searched at any depth, so conditions nested inside other elements still
            // count. One whose direct parent is <not> names a choice that must not be picked.
            for (pugi::xpath_node equal : condition.select_nodes(".//varequal"))
                if (std::string(equal.node().parent().name()) != "not")
                    right.insert(equal.node().child_value());
        }
        for (pugi::xml_node label :
             presentation.child("response_lid").child("render_choice").children("response_label"))
            text(label, std::string("choice: ") +
                            (right.count(label.attribute("ident").value()) ? "right" : "wrong"));
        // Feedback is optional; only the first itemfeedback is read.
        if (pugi::xml_node feedback = item.child("itemfeedback"))
            text(feedback.child("flow_mat"), "feedback");
    }
    return out.str();
}

// One export format: the file extension, the fixture file holding the expected summary, and how
// many questions the export should write and skip.
struct TFormatCase {
    const char* Extension;
    const char* Expected; // the expected summary in the fixtures
    int Written, Skipped;
};

class PlatformExportTest : public ::testing::TestWithParam<TFormatCase> {
protected:
    // Settings is declared before Exam, so it already exists when its address is stored, and the
    // pointer stays valid for the fixture's lifetime. Both pictures are written into the work
    // folder before the exam loads. "exhibit 1.jpg" is a copy of the fixture picture with a space
    // in its name; drawing.jpg holds only the bytes GIF89a.
    PlatformExportTest() : Settings(TestSettings()) {
        Exam.Settings = &Settings;
        fs::copy_file(Picture, Work.Work() / "exhibit 1.jpg");
        std::ofstream(Work.Work() / "drawing.jpg", std::ios::binary) << "GIF89a";
        Exam.LoadFromFile(Fixtures / "exam.txt");
    }

    TWorkFolder Work;
    TTempFolder Folder;
    TFormatterSettings Settings;
    TExam Exam;
};

// Writes the exam in the case's format and checks the written and skipped counts. It then reads
// the file back with that format's reader and compares the summary with the expected fixture text,
// printing the summary on failure.
TEST_P(PlatformExportTest, EveryQuestionChoiceAnswerAndPictureReadsBack) {
    const TFormatCase& c = GetParam();
    const fs::path file = Folder / (std::string("exam") + c.Extension);
    const TPlatformExportResult result = SaveToPlatform(Exam, file, "exam");
    EXPECT_EQ(result.Written, c.Written);
    EXPECT_EQ(result.Skipped, c.Skipped);

    std::string summary;
    const std::string ext = c.Extension;
    // Moodle XML must first pass xmllint as a whole file.
    if (ext == ".xml") {
        const TRunResult lint = RunTool(Folder, {"xmllint", "--noout", file.string()});
        EXPECT_EQ(lint.Exit, 0) << lint.Err;
        summary = ReadMoodleXml(ReadFile(file));
    } else if (ext == ".gift") {
        // The GIFT case is skipped, not failed, when node or the gift-pegjs module is absent. The
        // reader's standard output is taken as the summary.
        if (!HaveTool(Folder, "node") ||
            !fs::exists(GiftReader.parent_path() / "node_modules" / "gift-pegjs"))
            GTEST_SKIP() << "node or gift-pegjs is missing (scripts/install-deps.sh installs them)";
        const TRunResult read = RunTool(Folder, {"node", GiftReader.string(), file.string()});
        ASSERT_EQ(read.Exit, 0) << read.Err;
        summary = read.Out;
    } else if (ext == ".aiken") {
        summary = ReadAiken(ReadFile(file));
    } else {
        // Any other extension, here only .zip, is read as a QTI package.
        summary = ReadQti(Folder, file);
    }
    EXPECT_EQ(summary, ReadFile(Fixtures / c.Expected)) << summary;
}

// In every case written plus skipped is 11, and Aiken writes the fewest. Each test is named by its
// extension without the dot, for example xml.
INSTANTIATE_TEST_SUITE_P(Formats, PlatformExportTest,
                         ::testing::Values(TFormatCase{".xml", "moodle-xml.expected", 7, 4},
                                           TFormatCase{".gift", "gift.expected", 6, 5},
                                           TFormatCase{".aiken", "aiken.expected", 3, 8},
                                           TFormatCase{".zip", "qti.expected", 7, 4}),
                         [](const auto& info) { return std::string(info.param.Extension + 1); });

TEST(PlatformWriterTest, MoreRightChoicesThanMoodlesGradesCanShareAreLeftOut) {
    // Eleven choices that must all be chosen: 100/11 is no grade Moodle knows, and its import
    // would refuse the whole file.
    TExportExam exam;
    exam.Category = "exam";
    TExportQuestion question;
    question.Number = 1;
    question.Name = "1. Eleven";
    question.Text.Lines = {{{"Pick all", -1, {}, {}}}};
    for (int c = 0; c < 11; ++c) {
        question.Choices.push_back(TExportText{{{{std::to_string(c), -1, {}, {}}}}});
        question.Key.Choices.push_back(c);
    }
    // push_back copies the question, so setting Alternatives afterwards changes only the second
    // entry.
    exam.Questions.push_back(question);
    question.Key.Alternatives = true; // any one of them: every one gets full marks
    exam.Questions.push_back(question);
    // Each writer must count exactly one of the two questions as skipped, and its text must not
    // contain 9.090909, the eleventh share of 100.
    for (auto write : {WriteMoodleXml, WriteGift}) {
        int skipped = 0;
        const std::string text = write(exam, skipped);
        EXPECT_EQ(skipped, 1);
        EXPECT_EQ(text.find("9.090909"), std::string::npos);
    }
}

// ParseAnswerKey(answer, choice count) gives choice indexes in the order written, with duplicates
// merged, and marks keys joined by or or / as alternatives. A letter beyond the choices, or no
// letter at all, gives no key.
TEST(AnswerKeyTest, LettersAsDumpsWriteThem) {
    struct {
        const char* Answer;
        int Choices;
        std::optional<TAnswerKey> Key;
    } cases[] = {
        {"B", 4, TAnswerKey{{1}, false}},
        {"b", 4, TAnswerKey{{1}, false}},
        {"C.", 4, TAnswerKey{{2}, false}},
        {"(A), (C)", 4, TAnswerKey{{0, 2}, false}},
        {"B, D", 4, TAnswerKey{{1, 3}, false}},
        {"b, d", 4, TAnswerKey{{1, 3}, false}},
        {"BD", 4, TAnswerKey{{1, 3}, false}},
        {"bd", 4, TAnswerKey{{1, 3}, false}},
        {"D B", 4, TAnswerKey{{3, 1}, false}},
        {"B and D", 4, TAnswerKey{{1, 3}, false}},
        {"B, B", 4, TAnswerKey{{1}, false}},
        {"A or B", 4, TAnswerKey{{0, 1}, true}},
        {"a/c", 4, TAnswerKey{{0, 2}, true}},
        {"B. Because the sky is blue", 4, TAnswerKey{{1}, false}},
        {"The correct answer is C", 4, TAnswerKey{{2}, false}},
        {"Answers: A, D", 4, TAnswerKey{{0, 3}, false}},
        // Letters without a choice, and answers that name no letter, make no key.
        {"E", 4, std::nullopt},
        {"B, E", 4, std::nullopt},
        {"ALL", 4, std::nullopt},
        {"All of the above", 4, std::nullopt},
        {"", 4, std::nullopt},
        {"1, 3", 4, std::nullopt},
        {"B", 0, std::nullopt},
    };
    // The answer text is printed on failure to show which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(ParseAnswerKey(c.Answer, c.Choices), c.Key) << c.Answer;
}

// The format follows only the extension, in any letter case; a bare name with no extension, even
// xml, gives none.
TEST(PlatformFormatTest, ChosenByTheExtensionInAnyLetterCase) {
    EXPECT_EQ(PlatformFormatOf("a/exam.xml"), TPlatformFormat::MoodleXml);
    EXPECT_EQ(PlatformFormatOf("exam.GIFT"), TPlatformFormat::Gift);
    EXPECT_EQ(PlatformFormatOf("exam.Aiken"), TPlatformFormat::Aiken);
    EXPECT_EQ(PlatformFormatOf("exam.zip"), TPlatformFormat::QtiPackage);
    EXPECT_EQ(PlatformFormatOf("exam.txt"), std::nullopt);
    EXPECT_EQ(PlatformFormatOf("xml"), std::nullopt);
}

// Each of ~ = # { } : and the backslash itself gets a leading backslash.
TEST(GiftEscapeTest, EverySpecialCharacterGetsABackslash) {
    EXPECT_EQ(EscapeGift("a~b=c#d{e}f:g\\h"), "a\\~b\\=c\\#d\\{e\\}f\\:g\\\\h");
}

// The cases show 100 split into n equal shares, rounded to at most five decimals with no trailing
// zeros. They show no value for 11, whose share would be 9.090909...
TEST(SharedFractionTest, OnlyGradesMoodleKnows) {
    EXPECT_EQ(SharedFraction(1), "100");
    EXPECT_EQ(SharedFraction(2), "50");
    EXPECT_EQ(SharedFraction(3), "33.33333");
    EXPECT_EQ(SharedFraction(6), "16.66667");
    EXPECT_EQ(SharedFraction(7), "14.28571");
    EXPECT_EQ(SharedFraction(10), "10");
    EXPECT_EQ(SharedFraction(11), std::nullopt);
}

} // namespace
