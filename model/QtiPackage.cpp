/*
 * Turns an exported exam into a zipped QTI 1.2 package held in memory: a manifest, one assessment
 * file and the pictures that the exam's texts refer to. WriteQtiPackage gathers the picture
 * indices in use and builds both XML documents with pugixml. It then hands them and the picture
 * bytes to TZipWriter, whose Finish closes the archive and reads the finished bytes back. Every
 * identifier in both documents derives from one hash of the exam's content, so items, choices and
 * pictures keep the same identifiers between exports of the same exam.
 */
#include "model/QtiPackage.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

// Folder prefix inside the zip, used for the picture entry names, passed to Html for picture
// references, and used in the manifest's hrefs.
constexpr const char* ImageFolder = "images/";
// Identifier of the single response of each question; the choice list and every varequal condition
// must carry this same value.
constexpr const char* Response = "response1";
// Links the displayfeedback of the explanation condition to the itemfeedback that holds the
// explanation.
constexpr const char* GeneralFeedback = "general_fb";

std::string Hex(std::uint64_t value) {
    // Sixteen hex digits plus the terminating NUL: 255 becomes 00000000000000ff.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

// The same exam gives the same identifiers, another exam others: Canvas takes an assessment
// of a known identifier for the one imported before and replaces it.
std::string AssessmentIdent(const TExportExam& exam) {
    // Each Fnv1a call takes the previous hash as its seed, so the order of category, description,
    // question texts and choices all count; question names and explanations are not hashed. The
    // result is g followed by 16 hex digits.
    std::uint64_t hash = Fnv1a(exam.Category);
    hash = Fnv1a(exam.Description.Plain("\n"), hash);
    for (const TExportQuestion& question : exam.Questions) {
        hash = Fnv1a(question.Text.Plain("\n"), hash);
        for (const TExportText& choice : question.Choices)
            hash = Fnv1a(choice.Plain("\n"), hash);
    }
    return "g" + Hex(hash);
}

void AddField(pugi::xml_node metadata, const char* label, const std::string& entry) {
    pugi::xml_node field = metadata.append_child("qtimetadatafield");
    field.append_child("fieldlabel").text().set(label);
    field.append_child("fieldentry").text().set(entry.c_str());
}

void AddMaterial(pugi::xml_node parent, const TExportText& text, const TExportExam& exam) {
    pugi::xml_node mattext = parent.append_child("material").append_child("mattext");
    mattext.append_attribute("texttype") = "text/html";
    mattext.text().set(text.Html(exam.Pictures, ImageFolder).c_str());
}

pugi::xml_node AddItem(pugi::xml_node section, const std::string& ident, const std::string& title,
                       const char* type) {
    pugi::xml_node item = section.append_child("item");
    item.append_attribute("ident") = ident.c_str();
    item.append_attribute("title") = title.c_str();
    pugi::xml_node metadata = item.append_child("itemmetadata").append_child("qtimetadata");
    AddField(metadata, "question_type", type);
    // Only a text-only item is worth no points; every question is worth one.
    AddField(metadata, "points_possible", type == std::string("text_only_question") ? "0" : "1");
    return item;
}

void AddSetScore(pugi::xml_node condition) {
    pugi::xml_node set = condition.append_child("setvar");
    set.append_attribute("action") = "Set";
    set.append_attribute("varname") = "SCORE";
    set.text().set("100");
}

pugi::xml_node AddVarEqual(pugi::xml_node parent, const std::string& choice) {
    pugi::xml_node equal = parent.append_child("varequal");
    equal.append_attribute("respident") = Response;
    equal.text().set(choice.c_str());
    return equal;
}

void AddQuestion(pugi::xml_node section, const TExportQuestion& question, const std::string& prefix,
                 const TExportExam& exam) {
    // Identifiers are built from the assessment identifier: question 3 becomes <ident>_q3, and its
    // choices become <ident>_q3_1, <ident>_q3_2 and so on, one-based.
    const std::string ident = prefix + "_q" + std::to_string(question.Number);
    // More than one right choice without Alternatives means every right choice must be ticked. A
    // single right choice, or alternatives of which any one counts, gives a single-answer
    // question.
    const bool allRequired = question.Key.Choices.size() > 1 && !question.Key.Alternatives;
    pugi::xml_node item = AddItem(section, ident, question.Name,
                                  allRequired ? "multiple_answers_question" : "multiple_choice_question");

    std::vector<std::string> choiceIdents;
    for (std::size_t c = 0; c < question.Choices.size(); ++c)
        choiceIdents.push_back(ident + "_" + std::to_string(c + 1));
    std::string answerIds;
    for (const std::string& id : choiceIdents)
        answerIds += (answerIds.empty() ? "" : ",") + id;
    AddField(item.child("itemmetadata").child("qtimetadata"), "original_answer_ids", answerIds);

    pugi::xml_node presentation = item.append_child("presentation");
    AddMaterial(presentation, question.Text, exam);
    pugi::xml_node lid = presentation.append_child("response_lid");
    lid.append_attribute("ident") = Response;
    lid.append_attribute("rcardinality") = allRequired ? "Multiple" : "Single";
    pugi::xml_node render = lid.append_child("render_choice");
    for (std::size_t c = 0; c < question.Choices.size(); ++c) {
        pugi::xml_node label = render.append_child("response_label");
        label.append_attribute("ident") = choiceIdents[c].c_str();
        AddMaterial(label, question.Choices[c], exam);
    }

    pugi::xml_node processing = item.append_child("resprocessing");
    // SCORE runs from 0 to 100, and only a matching scoring condition below sets it, always to
    // 100.
    pugi::xml_node decvar = processing.append_child("outcomes").append_child("decvar");
    decvar.append_attribute("maxvalue") = "100";
    decvar.append_attribute("minvalue") = "0";
    decvar.append_attribute("varname") = "SCORE";
    decvar.append_attribute("vartype") = "Decimal";
    if (!question.Explanation.Empty()) {
        // This condition comes before the scoring conditions and continues, so the explanation is
        // shown for any response and scoring still runs. A scoring condition with continue No ends
        // processing.
        pugi::xml_node always = processing.append_child("respcondition");
        always.append_attribute("continue") = "Yes";
        always.append_child("conditionvar").append_child("other");
        pugi::xml_node display = always.append_child("displayfeedback");
        display.append_attribute("feedbacktype") = "Response";
        display.append_attribute("linkrefid") = GeneralFeedback;
    }
    auto isRight = [&](std::size_t c) {
        // Key choices are zero-based indices into Choices, while the identifiers are one-based.
        return std::find(question.Key.Choices.begin(), question.Key.Choices.end(), static_cast<int>(c)) !=
               question.Key.Choices.end();
    };
    if (allRequired) {
        // Full marks for exactly the right set.
        pugi::xml_node condition = processing.append_child("respcondition");
        condition.append_attribute("continue") = "No";
        pugi::xml_node all = condition.append_child("conditionvar").append_child("and");
        for (std::size_t c = 0; c < question.Choices.size(); ++c)
            AddVarEqual(isRight(c) ? all : all.append_child("not"), choiceIdents[c]);
        AddSetScore(condition);
    } else {
        // There is one condition per right choice, each giving full score; the first that matches
        // stops processing, so any one of the alternatives earns the point.
        for (int right : question.Key.Choices) {
            pugi::xml_node condition = processing.append_child("respcondition");
            condition.append_attribute("continue") = "No";
            AddVarEqual(condition.append_child("conditionvar"),
                        choiceIdents[static_cast<std::size_t>(right)]);
            AddSetScore(condition);
        }
    }
    if (!question.Explanation.Empty()) {
        pugi::xml_node feedback = item.append_child("itemfeedback");
        feedback.append_attribute("ident") = GeneralFeedback;
        AddMaterial(feedback.append_child("flow_mat"), question.Explanation, exam);
    }
}

std::string SaveXml(const pugi::xml_document& document) {
    std::ostringstream out;
    // The XML is indented by two spaces and written as UTF-8, matching the declaration added
    // first.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node AddDeclaration(pugi::xml_document& document) {
    // Gives each document a declaration naming UTF-8 as its first child node.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    return declaration;
}

std::string BuildAssessment(const TExportExam& exam, const std::string& ident) {
    pugi::xml_document document;
    AddDeclaration(document);
    pugi::xml_node root = document.append_child("questestinterop");
    root.append_attribute("xmlns") = "http://www.imsglobal.org/xsd/ims_qtiasiv1p2";
    pugi::xml_node assessment = root.append_child("assessment");
    assessment.append_attribute("ident") = ident.c_str();
    assessment.append_attribute("title") = exam.Category.c_str();
    pugi::xml_node section = assessment.append_child("section");
    section.append_attribute("ident") = "root_section";
    // An empty description adds no item, so only a real description takes a place in the section
    // ahead of the questions.
    if (!exam.Description.Empty()) {
        // Canvas shows a text-only item as a page of text between the questions.
        pugi::xml_node item = AddItem(section, ident + "_description", "Description", "text_only_question");
        AddMaterial(item.append_child("presentation"), exam.Description, exam);
    }
    for (const TExportQuestion& question : exam.Questions)
        AddQuestion(section, question, ident, exam);
    return SaveXml(document);
}

// The quiz resource names the assessment file and depends on one resource per picture; each
// picture resource repeats its percent-encoded href under images/ as its file. pictures holds
// indices into exam.Pictures, so index 4 gives the identifier <ident>_picture4, whatever its
// position in the list.
std::string BuildManifest(const TExportExam& exam, const std::string& ident,
                          const std::string& assessmentFile, const std::vector<int>& pictures) {
    pugi::xml_document document;
    AddDeclaration(document);
    pugi::xml_node manifest = document.append_child("manifest");
    manifest.append_attribute("identifier") = (ident + "_manifest").c_str();
    manifest.append_attribute("xmlns") = "http://www.imsglobal.org/xsd/imsccv1p1/imscp_v1p1";
    manifest.append_attribute("xmlns:imsmd") = "http://www.imsglobal.org/xsd/imsmd_v1p2";
    pugi::xml_node metadata = manifest.append_child("metadata");
    metadata.append_child("schema").text().set("IMS Content");
    metadata.append_child("schemaversion").text().set("1.1.3");
    metadata.append_child("imsmd:lom")
        .append_child("imsmd:general")
        .append_child("imsmd:title")
        .append_child("imsmd:string")
        .text()
        .set(exam.Category.c_str());
    manifest.append_child("organizations");
    pugi::xml_node resources = manifest.append_child("resources");
    pugi::xml_node quiz = resources.append_child("resource");
    quiz.append_attribute("identifier") = ident.c_str();
    quiz.append_attribute("type") = "imsqti_xmlv1p2";
    quiz.append_child("file").append_attribute("href") = assessmentFile.c_str();
    for (int index : pictures)
        quiz.append_child("dependency").append_attribute("identifierref") =
            (ident + "_picture" + std::to_string(index)).c_str();
    for (int index : pictures) {
        const std::string href =
            ImageFolder + PercentEncode(exam.Pictures[static_cast<std::size_t>(index)].Name);
        pugi::xml_node resource = resources.append_child("resource");
        resource.append_attribute("identifier") = (ident + "_picture" + std::to_string(index)).c_str();
        resource.append_attribute("type") = "webcontent";
        resource.append_attribute("href") = href.c_str();
        resource.append_child("file").append_attribute("href") = href.c_str();
    }
    return SaveXml(document);
}

// libzip's objects, each released with the function that belongs to it.
struct TZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct TZipDiscard {
    // zip_discard frees the archive without writing it; this is what an archive left unfinished by
    // an exception gets.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipSource = std::unique_ptr<zip_source_t, TZipSourceFree>;
using TZipArchive = std::unique_ptr<zip_t, TZipDiscard>;

// Finalises the error before throwing, so every caller hands over an initialised zip_error_t that
// it no longer needs.
[[noreturn]] void ZipFailed(const char* what, zip_error_t* error) {
    const std::string message =
        std::string("cannot build the QTI package (") + what + "): " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

// Builds the zip in memory; the caller writes it in one piece, so a failure leaves no half file.
class TZipWriter {
public:
    // Opens an archive over an empty memory buffer; ZIP_TRUNCATE starts it with no entries.
    TZipWriter() {
        zip_error_t error;
        zip_error_init(&error);
        FBuffer.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
        if (!FBuffer)
            ZipFailed("buffer", &error);
        zip_source_keep(FBuffer.get()); // the archive's close would free it; we read it after
        FArchive.reset(zip_open_from_source(FBuffer.get(), ZIP_TRUNCATE, &error));
        if (!FArchive) {
            zip_source_free(FBuffer.get()); // the reference the archive did not take
            ZipFailed("open", &error);
        }
    }

    // data must live until Finish.
    void Add(const std::string& name, const std::string& data, bool compress) {
        // With freep 0 the source neither copies nor frees data, which is why data must outlive
        // the archive's close.
        zip_source_t* source = zip_source_buffer(FArchive.get(), data.data(), data.size(), 0);
        if (!source)
            Fail("entry");
        const zip_int64_t index = zip_file_add(FArchive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source that zip_file_add refused is still ours to free; one it accepted belongs to
            // the archive.
            zip_source_free(source);
            Fail("entry");
        }
        // JPEG files are compressed already.
        if (zip_set_file_compression(FArchive.get(), static_cast<zip_uint64_t>(index),
                                     compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            Fail("compression");
    }

    std::string Finish() {
        // Only here is the archive written into the buffer, and every added entry's data is read
        // at this point.
        if (zip_close(FArchive.get()) != 0)
            Fail("close");
        (void)FArchive.release(); // closed and freed
        // The string is sized from the buffer's stat, and the buffer is then read whole through a
        // fresh open.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(FBuffer.get(), &stat) != 0 || zip_source_open(FBuffer.get()) != 0)
            ZipFailed("read", zip_source_error(FBuffer.get()));
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t read = zip_source_read(FBuffer.get(), bytes.data(), stat.size);
        zip_source_close(FBuffer.get());
        // A short read counts as a failure too, so the caller never gets a truncated zip.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            throw std::runtime_error("cannot build the QTI package: the zip could not be read back");
        return bytes;
    }

private:
    // Copies the archive's current zip and system error codes into a local error, because
    // ZipFailed finalises the error it is given.
    [[noreturn]] void Fail(const char* what) {
        zip_error_t error;
        zip_error_init(&error);
        zip_error_set(&error, zip_error_code_zip(zip_get_error(FArchive.get())),
                      zip_error_code_system(zip_get_error(FArchive.get())));
        ZipFailed(what, &error);
    }

    TZipSource FBuffer;
    TZipArchive FArchive; // declared after the buffer: discarded before the buffer goes
};

} // namespace

// The skipped count is left unchanged.
std::string WriteQtiPackage(const TExportExam& exam, int& /*skipped*/) {
    const std::string ident = AssessmentIdent(exam);
    const std::string assessmentFile = ident + ".xml";

    // Only the pictures of what is written go into the package, each once.
    std::vector<int> pictures = exam.Description.Pictures();
    auto addPictures = [&](const TExportText& text) {
        for (int index : text.Pictures())
            if (std::find(pictures.begin(), pictures.end(), index) == pictures.end())
                pictures.push_back(index);
    };
    for (const TExportQuestion& question : exam.Questions) {
        addPictures(question.Text);
        for (const TExportText& choice : question.Choices)
            addPictures(choice);
        addPictures(question.Explanation);
    }

    // Both XML strings are locals declared before zip, so the buffers that Add points into live
    // until Finish returns.
    const std::string manifest = BuildManifest(exam, ident, assessmentFile, pictures);
    const std::string assessment = BuildAssessment(exam, ident);
    TZipWriter zip;
    zip.Add("imsmanifest.xml", manifest, true);
    zip.Add(assessmentFile, assessment, true);
    for (int index : pictures) {
        const TExportPicture& picture = exam.Pictures[static_cast<std::size_t>(index)];
        // Pictures are stored uncompressed, while the two XML files are deflated.
        zip.Add(ImageFolder + picture.Name, picture.Bytes, false);
    }
    return zip.Finish();
}
