#include "model/MoodleFormats.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace {

bool IsRight(const TExportQuestion& question, int choice) {
    return std::find(question.Key.Choices.begin(), question.Key.Choices.end(), choice) !=
           question.Key.Choices.end();
}

// Several letters that must all be chosen: the others cost what the right ones give.
bool AllRequired(const TExportQuestion& question) {
    return question.Key.Choices.size() > 1 && !question.Key.Alternatives;
}

// The grade of each choice as Moodle's import takes it (percent), or none when the question's
// right choices cannot share 100 in Moodle's grades.
std::optional<std::vector<std::string>> Fractions(const TExportQuestion& question) {
    std::vector<std::string> result;
    if (!AllRequired(question)) {
        for (std::size_t c = 0; c < question.Choices.size(); ++c)
            result.push_back(IsRight(question, static_cast<int>(c)) ? "100" : "0");
        return result;
    }
    const std::optional<std::string> share = SharedFraction(question.Key.Choices.size());
    if (!share)
        return std::nullopt;
    for (std::size_t c = 0; c < question.Choices.size(); ++c)
        result.push_back(IsRight(question, static_cast<int>(c)) ? *share : "-100");
    return result;
}

// ---- Moodle XML ----

constexpr const char* PluginFile = "@@PLUGINFILE@@/";

void SetText(pugi::xml_node node, const std::string& text) {
    node.append_child("text").text().set(text.c_str());
}

// The pictures text shows, embedded in node, where its @@PLUGINFILE@@ references find them.
void AddFiles(pugi::xml_node node, const TExportText& text, const TExportExam& exam) {
    for (int index : text.Pictures()) {
        const TExportPicture& picture = exam.Pictures[static_cast<std::size_t>(index)];
        pugi::xml_node file = node.append_child("file");
        file.append_attribute("name") = picture.Name.c_str();
        file.append_attribute("path") = "/";
        file.append_attribute("encoding") = "base64";
        file.text().set(Base64(picture.Bytes).c_str());
    }
}

// A text element in HTML, with the pictures it shows.
void AddHtml(pugi::xml_node parent, const char* name, const TExportText& text, const TExportExam& exam) {
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("format") = "html";
    SetText(node, text.Html(exam.Pictures, PluginFile));
    AddFiles(node, text, exam);
}

pugi::xml_node AddQuestion(pugi::xml_node quiz, const char* type, const std::string& name) {
    pugi::xml_node question = quiz.append_child("question");
    question.append_attribute("type") = type;
    SetText(question.append_child("name"), name);
    return question;
}

void AddValue(pugi::xml_node parent, const char* name, const char* value) {
    parent.append_child(name).text().set(value);
}

std::string SaveXml(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// ---- GIFT ----

// GIFT reads HTML here, so the text is escaped for HTML first, then for GIFT.
std::string GiftHtml(const TExportText& text) {
    return EscapeGift(text.Html({}, ""));
}

// ---- Aiken ----

// Moodle's Aiken import reads a line "X. " or "X) " as a choice and "ANSWER:" as the key.
bool LooksLikeAikenMarkup(const std::string& line) {
    if (line.rfind("ANSWER:", 0) == 0)
        return true;
    return line.size() >= 3 && line[0] >= 'A' && line[0] <= 'Z' && (line[1] == '.' || line[1] == ')') &&
           (line[2] == ' ' || line[2] == '\t');
}

} // namespace

std::string WriteMoodleXml(const TExportExam& exam, int& skipped) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node quiz = document.append_child("quiz");

    pugi::xml_node category = quiz.append_child("question");
    category.append_attribute("type") = "category";
    SetText(category.append_child("category"), "$course$/top/" + exam.Category);

    if (!exam.Description.Empty()) {
        pugi::xml_node description = AddQuestion(quiz, "description", "Description");
        AddHtml(description, "questiontext", exam.Description, exam);
        AddHtml(description, "generalfeedback", TExportText(), exam);
        AddValue(description, "defaultgrade", "0");
        AddValue(description, "penalty", "0");
        AddValue(description, "hidden", "0");
    }

    for (const TExportQuestion& item : exam.Questions) {
        const std::optional<std::vector<std::string>> fractions = Fractions(item);
        if (!fractions) {
            ++skipped;
            continue;
        }
        pugi::xml_node question = AddQuestion(quiz, "multichoice", item.Name);
        AddHtml(question, "questiontext", item.Text, exam);
        AddHtml(question, "generalfeedback", item.Explanation, exam);
        AddValue(question, "defaultgrade", "1");
        AddValue(question, "penalty", "0.3333333");
        AddValue(question, "hidden", "0");
        AddValue(question, "single", AllRequired(item) ? "false" : "true");
        // Choices such as "Both A and B" name the others by their letter.
        AddValue(question, "shuffleanswers", "false");
        AddValue(question, "answernumbering", "ABCD");
        for (std::size_t c = 0; c < item.Choices.size(); ++c) {
            pugi::xml_node answer = question.append_child("answer");
            answer.append_attribute("fraction") = (*fractions)[c].c_str();
            answer.append_attribute("format") = "html";
            SetText(answer, item.Choices[c].Html(exam.Pictures, PluginFile));
            AddFiles(answer, item.Choices[c], exam);
            pugi::xml_node feedback = answer.append_child("feedback");
            feedback.append_attribute("format") = "html";
            SetText(feedback, std::string());
        }
    }
    return SaveXml(document);
}

std::string EscapeGift(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

std::string WriteGift(const TExportExam& exam, int& skipped) {
    std::string out = "$CATEGORY: $course$/top/" + exam.Category + "\r\n\r\n";
    // GIFT has no room for a picture file.
    if (!exam.Description.Empty() && !exam.Description.HasPictures())
        out += "::Description::[html]" + GiftHtml(exam.Description) + "\r\n\r\n";
    for (const TExportQuestion& item : exam.Questions) {
        const std::optional<std::vector<std::string>> fractions = Fractions(item);
        if (!fractions || item.HasPictures()) {
            ++skipped;
            continue;
        }
        out += "::" + EscapeGift(item.Name) + "::[html]" + GiftHtml(item.Text) + "{\r\n";
        for (std::size_t c = 0; c < item.Choices.size(); ++c) {
            const bool right = IsRight(item, static_cast<int>(c));
            if (AllRequired(item))
                out += "~%" + (*fractions)[c] + "%";
            else
                out += right ? "=" : "~";
            // A choice that begins with '%' would read as a weight.
            std::string choice = GiftHtml(item.Choices[c]);
            if (choice.rfind('%', 0) == 0)
                choice.replace(0, 1, "&\\#37;");
            out += choice + "\r\n";
        }
        if (!item.Explanation.Empty())
            out += "####" + GiftHtml(item.Explanation) + "\r\n";
        out += "}\r\n\r\n";
    }
    return out;
}

std::string WriteAiken(const TExportExam& exam, int& skipped) {
    std::string out;
    for (const TExportQuestion& item : exam.Questions) {
        // One right letter, up to Z, no pictures; the question on one line that Moodle
        // cannot take for a choice, and long enough that it is not passed over.
        const std::string text = item.Text.Plain(" ");
        const bool fits = item.Key.Choices.size() == 1 && item.Choices.size() <= 26 &&
                          !item.Text.HasPictures() &&
                          std::none_of(item.Choices.begin(), item.Choices.end(),
                                       [](const TExportText& c) { return c.HasPictures(); }) &&
                          text.size() >= 2 && !LooksLikeAikenMarkup(text);
        if (!fits) {
            ++skipped;
            continue;
        }
        out += text + "\r\n";
        for (std::size_t c = 0; c < item.Choices.size(); ++c)
            out += std::string(1, static_cast<char>('A' + c)) + ". " + item.Choices[c].Plain(" ") + "\r\n";
        out += std::string("ANSWER: ") + static_cast<char>('A' + item.Key.Choices.front()) + "\r\n\r\n";
    }
    return out;
}
