// Tests of the About window: texts from the version data, layout, OK closes it.
#include "app/aboutform.h"
#include "support/appfont.h"
#include "support/testmain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <memory>

// Checks the About window through its public widgets: which texts the version data gives, how the
// labels are laid out at two font sizes, what a version lookup returns and how OK ends the dialog.
// A slot ending in _data fills a table, and Qt Test runs the slot of the same name once for each
// row, which reads its columns by name with QFETCH. The tests that need a window build their own,
// so they can run in any order.
class TestAboutForm : public QObject {
    Q_OBJECT
private slots:
    void textsFromVersionData()
    {
        TAboutForm about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Flickmarrow"));
        QCOMPARE(about.appName->text(), QStringLiteral("Flickmarrow"));
        QCOMPARE(about.appDescription->text(), QStringLiteral("Flickmarrow - check reaction time"));
        QCOMPARE(about.appVersion->text(), QStringLiteral("Version 1.0.3.0"));
        QCOMPARE(about.appCopyright->text(), QString::fromUtf8("Copyright \u00A9 2026 The Flickmarrow developers"));
        QVERIFY(about.contactInfo->text().startsWith(QStringLiteral("Contact: ")));
        // "Contact: " is nine characters long, so a longer text means that something follows the
        // prefix.
        QVERIFY(about.contactInfo->text().size() > 9);
        QVERIFY(!about.copyrightNotes->text().isEmpty());
        QCOMPARE(about.OKbutton->text(), QStringLiteral("OK"));
        QVERIFY(about.OKbutton->isDefault());
        QVERIFY(about.appName->font().bold());
        // Top to bottom: name, description, version, copyright, contact, notice.
        const QList<QLabel*> order{about.appName, about.appDescription, about.appVersion,
                                   about.appCopyright, about.contactInfo, about.copyrightNotes};
        // The comparison is strict, so two labels on the same line fail as well as two in the
        // wrong order.
        for (int i = 1; i < order.size(); ++i)
            QVERIFY(order[i - 1]->y() < order[i]->y());
        QVERIFY(!about.Image1->pixmap().isNull());
    }

    // The box is never smaller than designed, holds every label whole in
    // the font in use, keeps the labels apart and stays fixed-size.
    void labelsInsideTheWindow_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("desktop font") << 0;
        QTest::newRow("large font") << 16;
    }
    void labelsInsideTheWindow()
    {
        QFETCH(int, pointSize);
        std::unique_ptr<TAboutForm> made;
        {
            // The window is built while this font object lives, but it is held by a pointer
            // outside the block. The measurements below run after the font object is gone.
            const ScopedAppFont font(pointSize);
            made = std::make_unique<TAboutForm>();
        }
        TAboutForm& about = *made;
        QVERIFY(about.width() >= 385 && about.height() >= 185);
        // Equal minimum and maximum sizes are what make a Qt widget fixed in size.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.size(), about.minimumSize());
        const QList<QLabel*> labels{about.appName, about.appDescription, about.appVersion,
                                    about.appCopyright, about.contactInfo, about.copyrightNotes};
        // Starts with the button and the picture and grows by one label per round, so each pair is
        // compared once: the third label is tested against the button, the picture and the first
        // two labels.
        QList<QRect> taken{about.OKbutton->geometry(), about.Image1->geometry()};
        for (QLabel* label : labels) {
            // The whole text fits the label, and the label the window.
            const QRect needed = label->fontMetrics().boundingRect(label->text());
            // This boundingRect overload measures the text as a single line, so wrapping cannot
            // make up for a label that is too narrow.
            QVERIFY2(label->width() >= needed.width(), qPrintable(label->text()));
            QVERIFY2(about.rect().contains(label->geometry()), qPrintable(label->text()));
            for (const QRect& other : taken)
                QVERIFY2(!other.intersects(label->geometry()), qPrintable(label->text()));
            taken << label->geometry();
        }
        QVERIFY(about.rect().contains(about.OKbutton->geometry()));
        if (pointSize > 0)
            QVERIFY(about.height() > 185); // the larger lines need more room
    }

    void versionKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("FileVersion") << "FileVersion"
                                     << "1.0.3.0";
        QTest::newRow("ProductVersion") << "ProductVersion"
                                        << "1.0.3.0";
        QTest::newRow("ProductName") << "ProductName"
                                     << "Flickmarrow - Image Reaction Time Check";
        QTest::newRow("InternalName") << "InternalName"
                                      << "Flickmarrow";
        QTest::newRow("CompanyName") << "CompanyName"
                                     << "";
        QTest::newRow("missing key") << "NoSuchKey"
                                     << "";
    }
    void versionKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        VersionReader reader;
        reader.setFileName(QStringLiteral("/any/program"));
        QCOMPARE(reader.getString(key), value);
    }

    void missingBlockGivesBarePrefixes_data()
    {
        QTest::addColumn<bool>("withTables");
        QTest::newRow("no block at all") << false;
        QTest::newRow("tables but no translation") << true;
    }
    void missingBlockGivesBarePrefixes()
    {
        QFETCH(bool, withTables);
        VersionBlock block;
        // Only the string tables are copied; the rest of the block stays as constructed, so the
        // tables are present but nothing selects one of them.
        if (withTables)
            block.stringTables = programVersionBlock().stringTables;
        // The form gets a pointer to a local block, which is declared first and therefore outlives
        // it.
        TAboutForm about(nullptr, &block);
        // The description has no fixed beginning and comes out empty, while the three texts below
        // keep their prefix.
        QCOMPARE(about.appDescription->text(), QString());
        QCOMPARE(about.appVersion->text(), QStringLiteral("Version "));
        QCOMPARE(about.appCopyright->text(), TAboutForm::copyrightPrefix());
        QCOMPARE(about.contactInfo->text(), QStringLiteral("Contact: "));
    }

    void okCloses()
    {
        TAboutForm about;
        about.show();
        // QTest delivers the click directly, so the outcome can be checked at once without waiting
        // for the event loop.
        QTest::mouseClick(about.OKbutton, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        // A hidden window alone could also mean that the dialog was rejected; the result tells the
        // two apart.
        QCOMPARE(about.result(), int(QDialog::Accepted));
        // Shown again, the same texts: they are read once.
        const QString version = about.appVersion->text();
        about.show();
        QCOMPARE(about.appVersion->text(), version);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
FLICKMARROW_TEST(TestAboutForm)
#include "test_aboutform.moc"
