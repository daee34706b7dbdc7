// Tests of the label dialog, and of selecting all and copying the list's records.
#include "labelscript.h"
#include "modal.h"
#include "support/testmain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

// Works the label dialog and the list's select-all and copy actions through the main window, then
// checks the cells, the status text and the clipboard they leave. A test that opens the dialog
// queues a script in the fixture's dialog list before the action that opens it, because the action
// returns after the dialog has been answered. Some scripts fill in the form and return a result
// code themselves; others run the real window and act on it while it is modal. Grid rows count
// from 1, with the header at row 0 and an empty row kept after the last record.
class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void dialogLayout()
    {
        TLabelForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit Label"));
        QCOMPARE(form.size(), QSize(225, 89));
        // Equal minimum and maximum sizes are what keep the user from resizing the form.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // The mask test is non-zero if either button is present, so its negation demands that both
        // are absent.
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form.Bevel1->geometry(), QRect(0, 0, 225, 89));
        QCOMPARE(form.LabelText->width(), 209);
        QCOMPARE(form.LabelTextCaption->text(), QStringLiteral("Label text"));
        QVERIFY(form.LabelTextCaption->geometry().bottom() <= form.LabelText->y());
        QCOMPARE(form.okButton->text(), QStringLiteral("OK"));
        QCOMPARE(form.CancelButton->text(), QStringLiteral("Cancel"));
        QVERIFY(form.okButton->isDefault());
        QVERIFY(!form.CancelButton->isDefault());
        QVERIFY(form.okButton->x() < form.CancelButton->x());
        // Tab order: the text box first, then OK, then Cancel.
        QList<QWidget*> tabOrder;
        // The focus chain is a ring that leads back to the form, so the walk ends there. Widgets
        // that Tab cannot reach, such as the caption, are left out by the focus policy.
        for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                tabOrder << w;
        QCOMPARE(tabOrder, (QList<QWidget*>{form.LabelText, form.okButton, form.CancelButton}));
        // A label has no length limit worth meeting.
        const QString longText(50000, QLatin1Char('x'));
        // A plain QLineEdit cuts its text at 32767 characters, so 50000 come back whole only where
        // that limit has been raised.
        form.LabelText->setText(longText);
        QCOMPARE(form.LabelText->text(), longText);
    }

    // Each line end character or tab turns into one blank of its own, and blanks at the ends are
    // not trimmed.
    void labelStaysOneLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("label");
        // CR and LF are replaced separately, so "cat\r\n" ends in two blanks, not one.
        QTest::newRow("cell copied from a spreadsheet") << "cat\r\n"
                                                        << "cat  ";
        QTest::newRow("two lines, LF") << "cat\ndog"
                                       << "cat dog";
        QTest::newRow("lone CR and tabs") << "a\rb\tc\t"
                                          << "a b c ";
        QTest::newRow("blanks kept") << "  x  "
                                     << "  x  ";
    }
    void labelStaysOneLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, label);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}});
        app.grid().selectRow(1);
        // The script runs inside trigger() below, while the test's locals are still alive, so
        // capturing by reference holds.
        app.dialogs.dialogScripts << [&pasted](QDialog& dialog) -> int {
            auto& form = static_cast<TLabelForm&>(dialog);
            form.show();
            QGuiApplication::clipboard()->setText(pasted);
            form.LabelText->selectAll();
            // Pasting by the key sequence takes the path a user's paste takes, which setText would
            // bypass.
            QTest::keySequence(form.LabelText, QKeySequence::Paste);
            // The returned code stands for the dialog's result; exec() is not called here.
            return int(QDialog::Accepted);
        };
        app.main().Label1->trigger();
        QCOMPARE(app.grid().cell(1, 1), label);
        QCOMPARE(app.main().statusText(), QStringLiteral("Label changed."));

        // Typed, the same.
        TLabelForm form;
        form.show();
        QTest::keyClicks(form.LabelText, QStringLiteral("x"));
        QTest::keyClick(form.LabelText, Qt::Key_Tab); // moves the focus, types nothing
        // After "x", the tab and the line feed each become a blank around "y", which gives "x y ".
        form.LabelText->insert(QStringLiteral("\ty\n"));
        QCOMPARE(form.LabelText->text(), QStringLiteral("x y "));
    }

    // The columns give the row to edit, the answer and the text typed, then whether the dialog
    // should open at all and the label and status expected afterwards.
    void editLabel_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("status");
        QTest::newRow("typed with blanks around") << 2 << true << "  new label  " << true << "  new label  "
                                                  << "Label changed.";
        // An empty label is a valid answer and replaces the old one; it is not treated as a
        // cancel.
        QTest::newRow("emptied") << 2 << true << "" << true << ""
                                 << "Label changed.";
        QTest::newRow("cancelled") << 2 << false << "ignored" << true << "b"
                                   << "Cannot edit row!";
        // Three records fill rows 1 to 3, so row 4 is the empty row after them and has nothing to
        // label.
        QTest::newRow("trailing row") << 4 << true << "x" << false << ""
                                      << "Cannot edit row!";
        QTest::newRow("row without a number") << 3 << true << "x" << false << "c"
                                              << "Cannot edit row!";
    }
    void editLabel()
    {
        QFETCH(int, row);
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        QFETCH(QString, label);
        QFETCH(QString, status);
        AppFixture app;
        app.create();
        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        // Column 0 must hold a number for a row to be editable. "3rd" is not one, so the case for
        // row 3 is refused before any dialog opens.
        app.grid().setCell(0, 3, QStringLiteral("3rd"));
        app.grid().selectRow(row);
        const QString file = app.grid().cell(2, row);
        QList<LabelSeen> seen;
        // Queued even for rows that should be refused, so that a dialog opened by mistake is
        // recorded in seen and the count below fails.
        app.dialogs.dialogScripts << answerLabel(app, seen, typed, ok);

        app.main().Label1->trigger();

        QCOMPARE(seen.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(seen.first().text, QStringLiteral("b")); // the current label
        QCOMPARE(app.grid().cell(1, row), label);
        QCOMPARE(app.grid().cell(2, row), file);
        QCOMPARE(app.main().statusText(), status);
        // Header, three records and the empty last row make 5: neither an edit nor a refusal may
        // add or drop a row.
        QCOMPARE(app.grid().rowCount(), 5);
    }

    void realDialogTypedAndEnter()
    {
        // The real window: focus in the box with the old label selected, Esc
        // does nothing, typing replaces the label and Enter presses OK.
        AppFixture app;
        app.create();
        app.setRecords({{"old", "/x/a.jpg"}});
        app.main().show();
        // Findings are stored here and checked after the dialog has closed. A failing QVERIFY
        // inside the callback would return from the callback alone and leave the dialog open.
        struct {
            bool focused = false, selected = false, openAfterEsc = false, stuck = false;
        } saw;
        app.dialogs.dialogScripts << [&saw](QDialog& dialog) {
            // Arranged before exec(), which blocks until the dialog closes.
            whenModal<TLabelForm>([&saw](TLabelForm& form) {
                // The window system may hand over the focus a little after the window appears,
                // hence the wait.
                saw.focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == form.LabelText; });
                saw.selected = form.LabelText->selectedText() == QStringLiteral("old");
                // QDialog closes on Esc by default, so a form still visible shows that the key was
                // swallowed.
                QTest::keyClick(form.LabelText, Qt::Key_Escape);
                saw.openAfterEsc = form.isVisible();
                // Typing replaces the old text only because it is selected; otherwise "old" would
                // remain in the result.
                QTest::keyClicks(form.LabelText, QStringLiteral(" typed  text "));
                QTest::keyClick(form.LabelText, Qt::Key_Return);
            },
                                  &saw.stuck);
            return dialog.exec();
        };
        QVERIFY(app.main().EditLabel(1));
        QVERIFY(!saw.stuck);
        QVERIFY(saw.focused);
        QVERIFY(saw.selected);
        QVERIFY(saw.openAfterEsc);
        QCOMPARE(app.grid().cell(1, 1), QStringLiteral(" typed  text "));
        QCOMPARE(app.main().statusText(), QStringLiteral("Label changed."));
        QVERIFY(!LabelForm->isVisible());
    }

    // Both ways of leaving must count as a refusal.
    void realDialogClosedOrCancelled_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("close box") << true;
        QTest::newRow("Cancel button") << false;
    }
    void realDialogClosedOrCancelled()
    {
        QFETCH(bool, closeBox);
        AppFixture app;
        app.create();
        app.setRecords({{"old", "/x/a.jpg"}});
        bool stuck = false;
        app.dialogs.dialogScripts << [&](QDialog& dialog) {
            whenModal<TLabelForm>([closeBox](TLabelForm& form) {
                // Text is typed first, so an unchanged cell proves that it was thrown away.
                QTest::keyClicks(form.LabelText, QStringLiteral("discarded"));
                if (closeBox)
                    form.close();
                else
                    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
            },
                                  &stuck);
            return dialog.exec();
        };
        QVERIFY(!app.main().EditLabel(1));
        QVERIFY(!stuck);
        QCOMPARE(app.grid().cell(1, 1), QStringLiteral("old"));
        QCOMPARE(app.main().statusText(), QStringLiteral("Cannot edit row!"));
    }
};

FLICKMARROW_TEST(TestLabels)

class TestSelectAndCopy : public QObject {
    Q_OBJECT
private slots:
    void selectAll()
    {
        AppFixture app;
        app.create();
        // A known status text shows whether the action wrote one: it is replaced on the empty list
        // and kept when the selection succeeds.
        app.main().setStatus(QStringLiteral("before"));
        app.main().SelectAll1->trigger();
        QCOMPARE(app.main().statusText(), QStringLiteral("No images to select!"));
        QCOMPARE(app.grid().selection(), (GridRect{1, 1, 3, 1}));

        app.setRecords({{"a", "/x/a.jpg"}, {"b", "/x/b.jpg"}, {"c", "/x/c.jpg"}});
        app.grid().selectRow(2);
        app.main().setStatus(QStringLiteral("before"));
        app.main().SelectAll1->trigger();
        // The selection runs from column 1 to 3 and takes in row 4, the empty row after the three
        // records.
        QCOMPARE(app.grid().selection(), (GridRect{1, 1, 3, 4}));
        QCOMPARE(app.main().statusText(), QStringLiteral("before"));
    }

    // Copied rows hold all four columns, number included, though the selection starts at column 1.
    // Tabs part the cells and CR LF parts the rows, with none after the last.
    void copy_data()
    {
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QByteArray>("copied");
        QTest::newRow("records 1 and 2")
            << false << 1 << 2 << QByteArray("1\tone\t/x/a.jpg\t1.5\r\n2\t two \t/x/b.jpg\t");
        QTest::newRow("one row") << false << 3 << 3 << QByteArray("3\t\t/x/c d.jpg\t0:2.25");
        // Top and bottom are not used here. The selection includes the empty last row, which adds
        // the three closing tabs.
        QTest::newRow("select all")
            << true << 0 << 0
            << QByteArray("1\tone\t/x/a.jpg\t1.5\r\n2\t two \t/x/b.jpg\t\r\n3\t\t/x/c d.jpg\t0:2.25\r\n\t\t\t");
    }
    void copy()
    {
        QFETCH(bool, selectAll);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(QByteArray, copied);
        AppFixture app;
        app.create();
        app.setRecords({{"one", "/x/a.jpg"}, {" two ", "/x/b.jpg"}, {"", "/x/c d.jpg"}});
        app.grid().setCell(3, 1, QStringLiteral("1.5"));
        app.grid().setCell(3, 3, QStringLiteral("0:2.25"));
        if (selectAll)
            app.main().SelectAll1->trigger();
        else
            app.grid().setSelection({1, top, 3, bottom});
        // Cleared so that text left by an earlier case cannot pass for this copy.
        QGuiApplication::clipboard()->clear();
        app.main().Copy1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), copied);
        QCOMPARE(app.main().statusText(), QStringLiteral("Selected rows copied to clipboard."));
        QCOMPARE(app.grid().rowCount(), 5);
    }

    // With no records there is still one empty row, yet copying it must not overwrite what the
    // clipboard holds.
    void copyOnEmptyListKeepsClipboard()
    {
        AppFixture app;
        app.create();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        app.main().Copy1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(app.main().statusText(), QStringLiteral("No images to copy!"));
    }
};

FLICKMARROW_TEST(TestSelectAndCopy)
#include "test_labels.moc"
