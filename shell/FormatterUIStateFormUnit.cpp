/*
 * AfterConstruction runs a form's FormCreate and then localizes it with the global store. The
 * localization goes through adapters: TQtForm wraps a widget and all the objects under it, and
 * TQtComponent maps captions, hints, combo items and column headers onto the matching Qt calls.
 * QtComponentKind classifies each object so the store can choose how to treat it.
 */
#include "shell/FormatterUIStateFormUnit.h"

#include "shell/FormatterLocalizationStore.h"
#include "shell/QtRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>
#include <vector>

TFormatterUIStateForm::TFormatterUIStateForm(QWidget* owner, Qt::WindowFlags flags)
    : TUIStateForm(owner, flags) {}

// FormCreate runs before localization, so the localized texts apply to the state FormCreate leaves
// behind.
void TFormatterUIStateForm::AfterConstruction() {
    FormCreate();
    LocalizeQtForm(*this);
}

TFormatterUIStateMainForm::TFormatterUIStateMainForm(QWidget* owner, Qt::WindowFlags flags)
    : TUIStateMainForm(owner, flags) {}

void TFormatterUIStateMainForm::AfterConstruction() {
    FormCreate();
    LocalizeQtForm(*this);
}

namespace {

QTabWidget* TabWidgetOfPage(const QObject& object) {
    const QObject* stack = object.parent();
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page is a widget whose
    // parent is that stack and whose grandparent is the tab widget.
    if (!object.isWidgetType() || !qobject_cast<const QStackedWidget*>(stack))
        return nullptr;
    return qobject_cast<QTabWidget*>(stack->parent());
}

// A label without a buddy shows "&" as it stands, while the texts are written for labels that
// take "&" as the accelerator mark and "&&" as one "&".
QString LabelText(const QString& text) {
    // Each "&" drops itself and keeps the next character, so "&File && Edit" becomes "File &
    // Edit". A trailing "&" is dropped.
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        shown += text[i];
    }
    return shown;
}

class TQtComponent : public ILocalizableComponent {
public:
    // The kind is computed once, when the adapter is built.
    explicit TQtComponent(QObject& object) : FObject(object), FKind(QtComponentKind(object)) {}

    std::string Name() const override { return ToAnsi(FObject.objectName()); }
    TComponentKind Kind() const override { return FKind; }

    void SetCaption(const std::string& ansi) override {
        const QString text = FromAnsi(ansi);
        // QAction comes first because it is not a widget. Check boxes and radio buttons share the
        // QAbstractButton branch, and an object of no listed kind is left alone.
        if (auto* action = qobject_cast<QAction*>(&FObject))
            action->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(&FObject))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(&FObject))
            group->setTitle(text);
        else if (auto* menu = qobject_cast<QMenu*>(&FObject))
            menu->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(&FObject))
            label->setText(label->buddy() ? text : LabelText(text));
        else if (QTabWidget* tabs = TabWidgetOfPage(FObject))
            tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(&FObject)), text);
    }

    void SetHint(const std::string& ansi) override {
        if (auto* action = qobject_cast<QAction*>(&FObject))
            action->setToolTip(FromAnsi(ansi));
    }

    void SetItems(const TStrings& items) override {
        auto* combo = qobject_cast<QComboBox*>(&FObject);
        if (!combo)
            return;
        combo->clear();
        for (const std::string& item : items)
            combo->addItem(FromAnsi(item));
    }

    int ColumnCount() const override {
        if (auto* tree = qobject_cast<QTreeWidget*>(&FObject))
            return tree->columnCount();
        if (auto* table = qobject_cast<QTableWidget*>(&FObject))
            return table->columnCount();
        return 0;
    }

    // Tree widgets always have a header item. A table column without one gets a new item, which
    // the table then owns.
    void SetColumnCaption(int column, const std::string& ansi) override {
        if (auto* tree = qobject_cast<QTreeWidget*>(&FObject)) {
            tree->headerItem()->setText(column, FromAnsi(ansi));
        } else if (auto* table = qobject_cast<QTableWidget*>(&FObject)) {
            // Columns without a header item return null here.
            QTableWidgetItem* item = table->horizontalHeaderItem(column);
            if (!item) {
                item = new QTableWidgetItem;
                table->setHorizontalHeaderItem(column, item);
            }
            item->setText(FromAnsi(ansi));
        }
    }

private:
    QObject& FObject;
    TComponentKind FKind;
};

class TQtForm : public ILocalizableForm {
public:
    // findChildren searches all descendants, so nested widgets, actions and menus are wrapped too,
    // each by reference. The adapter must not outlive the form.
    explicit TQtForm(QWidget& form) : FForm(form) {
        for (QObject* object : form.findChildren<QObject*>())
            FComponents.push_back(std::make_unique<TQtComponent>(*object));
    }

    std::string Name() const override { return ToAnsi(FForm.objectName()); }
    void SetCaption(const std::string& text) override { FForm.setWindowTitle(FromAnsi(text)); }
    int ComponentCount() const override { return static_cast<int>(FComponents.size()); }
    // The index must lie in the range 0 to ComponentCount() - 1.
    ILocalizableComponent& Component(int index) override {
        return *FComponents[static_cast<std::size_t>(index)];
    }

private:
    QWidget& FForm;
    std::vector<std::unique_ptr<TQtComponent>> FComponents;
};

} // namespace

// Order matters: QCheckBox and QRadioButton derive from QAbstractButton, so they are tested before
// the general button case.
TComponentKind QtComponentKind(const QObject& object) {
    if (qobject_cast<const QAction*>(&object))
        return TComponentKind::Action;
    if (qobject_cast<const QCheckBox*>(&object))
        return TComponentKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(&object))
        return TComponentKind::RadioButton;
    if (qobject_cast<const QAbstractButton*>(&object))
        return TComponentKind::Button;
    if (qobject_cast<const QGroupBox*>(&object))
        return TComponentKind::GroupBox;
    if (qobject_cast<const QMenu*>(&object))
        return TComponentKind::MenuItem;
    if (qobject_cast<const QLabel*>(&object))
        return TComponentKind::Label;
    if (qobject_cast<const QComboBox*>(&object))
        return TComponentKind::ComboBox;
    if (qobject_cast<const QTreeWidget*>(&object) || qobject_cast<const QTableWidget*>(&object))
        return TComponentKind::ListView;
    // A tab page is identified by where it sits in the widget tree, not by its own class.
    if (TabWidgetOfPage(object))
        return TComponentKind::TabSheet;
    return TComponentKind::Other;
}

void LocalizeQtForm(QWidget& form, const TLocalizationStore& store) {
    TQtForm adapter(form);
    store.LocalizeForm(adapter);
}

// Without a global store the form keeps its texts from the .ui file.
void LocalizeQtForm(QWidget& form) {
    if (FormatterLocalization)
        LocalizeQtForm(form, *FormatterLocalization);
}
