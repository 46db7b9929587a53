#include "PageRecognizer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#ifdef ORVANE_HAVE_TESSERACT
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#endif
#ifdef _OPENMP
#include <omp.h>
#endif

namespace pdftohtml {

#ifdef ORVANE_HAVE_TESSERACT

namespace {

bool IsOcrLanguageList(const std::string& text) {
    // Names only (with the folder of a script model, "script/Latin"): the list goes to
    // Tesseract as file names inside its language data folder.
    if (text.empty() || text.size() > 200 || text.front() == '+' || text.back() == '+' ||
        text.front() == '/' || text.find("++") != std::string::npos || text.find("+/") != std::string::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == '/';
    });
}

std::vector<std::string> SplitLanguages(const std::string& languages) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= languages.size()) {
        size_t plus = languages.find('+', from);
        if (plus == std::string::npos)
            plus = languages.size();
        names.push_back(languages.substr(from, plus - from));
        from = plus + 1;
    }
    return names;
}

// Debian names the package of a language's data after it: chi_sim is tesseract-ocr-chi-sim.
std::string PackageOf(const std::string& language) {
    std::string package = "tesseract-ocr-";
    for (char c : language)
        package += c == '_' || c == '/' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return package;
}

// Words Tesseract is this unsure of are marks on the page (rules, specks, the edge of a picture)
// rather than text.
constexpr float MinWordConfidence = 30;

struct TIteratorDelete {
    void operator()(tesseract::ResultIterator* iterator) const { delete iterator; }
};
struct TTextDelete {
    void operator()(char* text) const { delete[] text; }
};

std::string TextAt(const tesseract::ResultIterator& iterator, tesseract::PageIteratorLevel level) {
    std::unique_ptr<char, TTextDelete> text(iterator.GetUTF8Text(level));
    return text ? std::string(text.get()) : std::string();
}

} // namespace

void TPageRecognizer::TApiEnd::operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
}

TPageRecognizer::TPageRecognizer(std::string languages) : Languages(std::move(languages)) {}

TPageRecognizer::~TPageRecognizer() = default;

void TPageRecognizer::Start() {
    if (Api || !Problem.empty())
        return;
#ifdef _OPENMP
    // Tesseract runs parts of a page on a team of OpenMP threads; beside our one reader per
    // core those teams only fight for the cores (two readers with a team each took more than
    // twice as long as without). Set on the reader's own thread, which is where it counts.
    omp_set_max_active_levels(0);
#endif
    if (!IsOcrLanguageList(Languages)) {
        Problem = "\"" + Languages + "\" is not a list of Tesseract languages (eng, or eng+deu)";
        return;
    }
    auto open = [](const std::string& languages) {
        std::unique_ptr<tesseract::TessBaseAPI, TApiEnd> api(new tesseract::TessBaseAPI);
        // Its own complaints would reach the user unexplained; ours say what to install.
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
            api.reset();
            return api;
        }
        // The page's own layout (columns, pictures), as the tesseract command reads it; the
        // library's default takes the page for one block of text.
        api->SetPageSegMode(tesseract::PSM_AUTO);
        return api;
    };
    std::vector<std::string> missing;
    Api = open(Languages);
    if (Api) {
        // Tesseract starts when the first language loads and leaves out the others that do not:
        // a page read without a language asked for is read wrong, so that counts as missing too.
        std::vector<std::string> loaded;
        Api->GetLoadedLanguagesAsVector(&loaded);
        for (const std::string& language : SplitLanguages(Languages))
            if (std::find(loaded.begin(), loaded.end(), language) == loaded.end())
                missing.push_back(language);
        if (missing.empty())
            return;
        Api.reset();
    } else {
        for (const std::string& language : SplitLanguages(Languages))
            if (!open(language))
                missing.push_back(language);
    }
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    const std::string where = prefix && *prefix ? std::string(" in ") + prefix : std::string();
    if (missing.empty()) {
        Problem = "Tesseract could not start with the languages " + Languages;
        return;
    }
    std::string names, packages;
    for (size_t i = 0; i < missing.size(); ++i) {
        names += (i ? ", " : "") + missing[i];
        packages += (i ? " " : "") + PackageOf(missing[i]);
    }
    Problem = "Tesseract's language data for " + names + (missing.size() == 1 ? " is" : " are") +
              " not installed" + where + "; install " + packages +
              " (Debian), or name installed languages in the OCR settings";
}

TRecognisedPage TPageRecognizer::Recognise(const TPageImage& image) {
    Start();
    if (!Api)
        throw EOcrUnavailable(Problem);
    tesseract::TessBaseAPI& api = *Api;
    api.SetImage(image.Samples, image.Width, image.Height, 1, image.Stride);
    api.SetSourceResolution(static_cast<int>(image.PixelsPerPoint * 72 + 0.5));
    TRecognisedPage page;
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return page;
    }
    const double scale = 1 / image.PixelsPerPoint;
    auto toArea = [&](int left, int top, int right, int bottom) {
        return TPageArea{image.Left + left * scale, image.Top + top * scale, image.Left + right * scale,
                         image.Top + bottom * scale};
    };

    std::unique_ptr<tesseract::ResultIterator, TIteratorDelete> iterator(api.GetIterator());
    if (iterator) {
        // Pictures: the blocks the layout analysis found to be no text.
        tesseract::ResultIterator& it = *iterator;
        while (!it.Empty(tesseract::RIL_BLOCK)) {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (PTIsImageType(it.BlockType()) &&
                it.BoundingBox(tesseract::RIL_BLOCK, &left, &top, &right, &bottom))
                page.Pictures.push_back(toArea(left, top, right, bottom));
            it.Next(tesseract::RIL_BLOCK);
        }

        // Lines, each placed by its box and by the baseline and the heights of its row, so that
        // lines of one size stand one line apart as in a PDF's text, whatever letters they hold.
        it.Begin();
        TTextPiece line;
        auto endLine = [&] {
            if (!line.Text.empty())
                page.Lines.push_back(line);
            line = TTextPiece();
        };
        // As Tesseract's own renderers walk it: a block without words (a picture) is stepped over.
        while (!it.Empty(tesseract::RIL_BLOCK)) {
            if (it.Empty(tesseract::RIL_WORD)) {
                it.Next(tesseract::RIL_WORD);
                continue;
            }
            if (it.IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                endLine();
                int left = 0, top = 0, right = 0, bottom = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                it.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                float rowHeight = 0, descenders = 0, ascenders = 0;
                it.RowAttributes(&rowHeight, &descenders, &ascenders);
                double baseline = it.Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) ? (y1 + y2) / 2.0
                                                                                          : bottom;
                // descenders is negative: below the baseline.
                double above = rowHeight > 0 ? rowHeight + descenders : baseline - top;
                double below = rowHeight > 0 ? -descenders : bottom - baseline;
                TPageArea box = toArea(left, top, right, bottom);
                line.Left = box.Left;
                line.Right = box.Right;
                line.Baseline = image.Top + baseline * scale;
                line.Top = std::min(box.Top, line.Baseline - above * scale);
                line.Bottom = std::max(line.Baseline, line.Baseline + below * scale);
                line.Size = std::max(1.0, (above + below) * scale);
            }
            if (it.Confidence(tesseract::RIL_WORD) >= MinWordConfidence) {
                std::string word = Utf8ToText(TextAt(it, tesseract::RIL_WORD));
                if (word.find_first_not_of(' ') != std::string::npos) {
                    if (!line.Text.empty())
                        line.Text += ' ';
                    line.Text += word;
                }
            }
            it.Next(tesseract::RIL_WORD);
        }
        endLine();
    }
    api.Clear();
    return page;
}

#else

void TPageRecognizer::TApiEnd::operator()(tesseract::TessBaseAPI*) const {}

TPageRecognizer::TPageRecognizer(std::string languages) : Languages(std::move(languages)) {}

TPageRecognizer::~TPageRecognizer() = default;

void TPageRecognizer::Start() {
    Problem = "this pdftohtml was built without Tesseract; install libtesseract-dev (Debian) and build it again";
}

TRecognisedPage TPageRecognizer::Recognise(const TPageImage&) {
    Start();
    throw EOcrUnavailable(Problem);
}

#endif

} // namespace pdftohtml
