#pragma once
// The program's localized forms: after the form's creation handler has run, every text the
// localization holds for the form's name and its objects' names replaces what the layout has.
//
// Qt has no step after the most derived constructor, so the most derived form calls
// AfterConstruction() as the last statement of its constructor (after setupUi); that runs its
// FormCreate(), then the localization.
#include "shell/LocalizationStore.h"
#include "shell/UIStateFormUnit.h"

class QObject;
class QWidget;

class TFormatterUIStateForm : public TUIStateForm {
    Q_OBJECT
public:
    explicit TFormatterUIStateForm(QWidget* owner = nullptr, Qt::WindowFlags flags = {});

protected:
    void AfterConstruction();
    virtual void FormCreate() {}
};

class TFormatterUIStateMainForm : public TUIStateMainForm {
    Q_OBJECT
public:
    explicit TFormatterUIStateMainForm(QWidget* owner = nullptr, Qt::WindowFlags flags = {});

protected:
    void AfterConstruction();
    virtual void FormCreate() {}
};

// What localization makes of a Qt object: QAction, push and tool buttons, check and radio
// buttons, group boxes, menus, labels, combo boxes, tree and table widgets (list views), and the
// pages of a tab widget.
TComponentKind QtComponentKind(const QObject& object);

// store.LocalizeForm on form (its window title) and on every object under it, found by
// objectName, in creation order.
void LocalizeQtForm(QWidget& form, const TLocalizationStore& store);
// The same with FormatterLocalization; nothing while there is no store.
void LocalizeQtForm(QWidget& form);
