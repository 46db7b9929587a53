// The localization text applied to a Qt form through its objects' names.
#include "QtTestSupport.h"

#include "shell/FormatterLocalizationStore.h"
#include "shell/FormatterUIStateFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A localization store whose text comes from the given string instead of a resource, built with an
// empty configuration path.
class TTextStore : public TFormatterLocalizationStore {
public:
    explicit TTextStore(std::string text)
        : TFormatterLocalizationStore(std::filesystem::path()), FText(std::move(text)) {
        // LoadTables is called in this constructor's body, after FText is set. There the virtual
        // ReadTextResource already dispatches to the override below and returns the test text.
        LoadTables({});
    }

protected:
    // Returns the same text whatever resource name is asked for.
    std::string ReadTextResource(const std::string&) const override { return FText; }

private:
    std::string FText;
};

// Each line maps an object name to its text. Formats and FilesListView hold pieces separated by |,
// and the Unnamed line must reach nothing because the last label has no object name.
const char* const Text = "TestForm=Settings\r\n"
                         "aFileSaveAs=Save &As...\r\n"
                         "miFile=&File\r\n"
                         "OKButton=OK\r\n"
                         "chbRemovePageNumbers=Remove &page numbers\r\n"
                         "rbNumberWithDot=Number with a &dot\r\n"
                         "TextCleaningGroupBox=Text cleaning\r\n"
                         "stExample=Example: \"Question &&x\"\r\n"
                         "stQuestionNumberFormat=Question &number format:\r\n"
                         "Formats=One|Two|Three\r\n"
                         "FilesListView=Name|Size\r\n"
                         "ImportTabSheet=Import\r\n"
                         "Unnamed=never\r\n";

} // namespace

// Covers each kind of object LocalizeQtForm handles: the form title, actions, menus, tab captions,
// group boxes, buttons, labels, combo items and tree headers. Everything is parented to form,
// directly or through the tab widget, and is freed with it.
TEST(LocalizeFormTest, EveryKindOfObjectTakesItsText) {
    TTextStore store(Text);
    QWidget form;
    form.setObjectName("TestForm");
    auto named = [](QObject* object, const char* name) {
        object->setObjectName(name);
        return object;
    };
    auto* action = static_cast<QAction*>(named(new QAction("x", &form), "aFileSaveAs"));
    auto* menu = static_cast<QMenu*>(named(new QMenu(&form), "miFile"));
    auto* tabs = new QTabWidget(&form);
    // The page is created without a parent and named before addTab reparents it into the tab
    // widget. The tab's text is then looked up by the page's object name.
    auto* page = static_cast<QWidget*>(named(new QWidget, "ImportTabSheet"));
    tabs->addTab(page, "x");
    auto* group = static_cast<QGroupBox*>(named(new QGroupBox(page), "TextCleaningGroupBox"));
    auto* check = static_cast<QCheckBox*>(named(new QCheckBox(group), "chbRemovePageNumbers"));
    auto* radio = static_cast<QRadioButton*>(named(new QRadioButton(group), "rbNumberWithDot"));
    auto* button = static_cast<QPushButton*>(named(new QPushButton(&form), "OKButton"));
    auto* plainLabel = static_cast<QLabel*>(named(new QLabel(page), "stExample"));
    auto* buddyLabel = static_cast<QLabel*>(named(new QLabel(page), "stQuestionNumberFormat"));
    buddyLabel->setBuddy(new QLineEdit(page));
    // The single item "old" is replaced by the three pieces, not added to.
    auto* combo = static_cast<QComboBox*>(named(new QComboBox(page), "Formats"));
    combo->addItems({"old"});
    auto* list = static_cast<QTreeWidget*>(named(new QTreeWidget(page), "FilesListView"));
    list->setHeaderLabels({"a", "b", "c"});
    // This label has no object name, so no line of the text can reach it.
    auto* unnamed = new QLabel("kept", page);

    LocalizeQtForm(form, store);

    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(action->text(), "Save &As...");
    // The tooltip is derived from the new text, without the & and the trailing dots.
    EXPECT_EQ(action->toolTip(), "Save As");
    EXPECT_EQ(menu->title(), "&File");
    EXPECT_EQ(tabs->tabText(0), "Import");
    EXPECT_EQ(group->title(), "Text cleaning");
    EXPECT_EQ(check->text(), "Remove &page numbers");
    EXPECT_EQ(radio->text(), "Number with a &dot");
    EXPECT_EQ(button->text(), "OK");
    // A label without a buddy shows its text as the accelerator marks mean it.
    EXPECT_EQ(plainLabel->text(), "Example: \"Question &x\"");
    EXPECT_EQ(buddyLabel->text(), "Question &number format:");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "One");
    EXPECT_EQ(combo->itemText(2), "Three");
    // Two pieces for three columns: the third keeps its caption.
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Size");
    EXPECT_EQ(list->headerItem()->text(2), "c");
    EXPECT_EQ(unnamed->text(), "kept");
}

// AfterConstruction runs FormCreate first and localizes afterwards. The title is still empty
// inside FormCreate, and both texts that FormCreate sets are overwritten by the store's.
TEST(LocalizeFormTest, TheFormIsLocalizedAfterItsCreationHandler) {
    TTextStore store("CreatedForm=Caption from the text\r\nLabel1=From the text\r\n");
    // The global is set only while the form is constructed, which is when localization reads it;
    // the form lives on after the global is cleared.
    FormatterLocalization = &store;
    struct TCreatedForm : TFormatterUIStateForm {
        QLabel* Label;
        QString TitleInFormCreate;
        TCreatedForm() {
            setObjectName("CreatedForm");
            Label = new QLabel("designed", this);
            Label->setObjectName("Label1");
            // Called last in the constructor, once the label exists and is named, so that its
            // object name can be matched.
            AfterConstruction();
        }
        void FormCreate() override {
            TitleInFormCreate = windowTitle();
            Label->setText("set by FormCreate");
            setWindowTitle("set by FormCreate");
        }
    } form;
    FormatterLocalization = nullptr;
    EXPECT_EQ(form.TitleInFormCreate, "");
    EXPECT_EQ(form.windowTitle(), "Caption from the text");
    EXPECT_EQ(form.Label->text(), "From the text");
}
