#pragma once
// Drives the program's real save dialog as a user does, offscreen: when the dialog is the active
// modal window it puts a name into the file-name field and presses Enter; when the dialog asks
// whether a file may be replaced it answers Yes or No (after a No the dialog is still open, and
// the driver cancels it). It writes down what it saw: the dialog's title, parent, folder, proposed
// name and filters, and every question's text.
//
// It looks at the window on top every few milliseconds and acts through queued calls, so a
// question opened by the dialog runs its own event loop while the driver keeps looking.

#include "core/save_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace save_dialog_driver {

// What the real dialog returns for `typed` under `filter`, for a stand-in that answers in its
// place: a file name without a point gets the filter's suffix.
inline QString as_the_dialog_returns(const QString& typed, const QString& filter)
{
    const QString suffix = core::filter_suffix(filter);
    if (typed.isEmpty() || suffix.isEmpty() || typed.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
        return typed;
    return typed + QLatin1Char('.') + suffix;
}

struct Seen {
    int dialogs = 0;
    QWidget* parent = nullptr;
    QString title;
    QString folder;
    QString proposed;
    QStringList filters;
    const QAbstractFileIconProvider* icons = nullptr;
    QStringList questions;
};

class SaveDialogDriver : public QObject {
public:
    // `typed` goes into the file-name field; `empty` typed text cancels the dialog instead.
    // `replace` answers the question about replacing a file. `while_open` runs once the dialog
    // is up, before anything is typed: what a user might do meanwhile.
    SaveDialogDriver(const QString& typed, bool replace, std::function<void()> while_open = {})
        : typed_(typed), replace_(replace), while_open_(std::move(while_open))
    {
        connect(&look_, &QTimer::timeout, this, &SaveDialogDriver::look);
        look_.start(5);
    }

    const Seen& seen() const { return seen_; }

private:
    void look()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == acted_on_)
            return;
        if (auto* question = qobject_cast<QMessageBox*>(top)) {
            acted_on_ = question;
            seen_.questions << question->text();
            QAbstractButton* answer = question->button(replace_ ? QMessageBox::Yes : QMessageBox::No);
            QMetaObject::invokeMethod(question, [answer] { if (answer) answer->click(); }, Qt::QueuedConnection);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (!dialog)
            return;
        acted_on_ = dialog;
        if (seen_.dialogs++ > 0 || typed_.isEmpty() || !seen_.questions.isEmpty()) {
            // Back in the dialog after a No, or nothing to type: the user cancels.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
        if (while_open_)
            while_open_();
        seen_.parent = dialog->parentWidget();
        seen_.title = dialog->windowTitle();
        seen_.folder = dialog->directory().absolutePath();
        seen_.filters = dialog->nameFilters();
        seen_.icons = dialog->iconProvider();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen_.proposed = name ? name->text() : QString();
        const QString typed = typed_;
        QMetaObject::invokeMethod(
            dialog,
            [name, typed] {
                if (!name)
                    return;
                // Set whole rather than key by key: the completer's list, which shows or not
                // as the folder has been read, stays out of the way.
                name->setFocus();
                name->setText(typed);
                QTest::keyClick(name, Qt::Key_Return);
            },
            Qt::QueuedConnection);
    }

    QTimer look_;
    QString typed_;
    bool replace_;
    std::function<void()> while_open_;
    QPointer<QWidget> acted_on_;
    Seen seen_;
};

} // namespace save_dialog_driver
