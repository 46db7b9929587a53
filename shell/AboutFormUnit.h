#pragma once
// The About box: name and version, and the address of the product's web page, which opens in
// the browser when clicked. Its texts are fixed; it is not localized.
#include "shell/UIStateFormUnit.h"

#include <QIcon>
#include <QPixmap>

#include <memory>

namespace Ui {
class AboutForm;
}
class QLabel;

inline constexpr const char* ProductWebPage = "https://orvane.example.org/";

class TAboutForm : public TUIStateForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);
    ~TAboutForm() override;

    QLabel* LinkLabel() const;
    QLabel* ApplicationTitle() const;

    // Opens the web page with ShellOpen; tells the user when that fails.
    void CorpLClick();

public slots:
    // Escape closes the box as its OK button does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::AboutForm> FUi;
};

// The program's icon, drawn at the given size.
QPixmap ProgramIconPixmap(int size);
QIcon ProgramIcon();
