// The window's small parts: the message boxes and the error box text, the libjpeg decoder.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/main/jpeg_picture.h"
#include "ui/main/message_boxes.h"

using sk::ui::DecodeJpeg;

class PartsTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QByteArray("Read beyond end of file") << "Read beyond end of file.";
        QTest::newRow("digit") << QByteArray("I/O error 5") << "I/O error 5.";
        QTest::newRow("quote") << QByteArray("'12a' is not a valid integer value")
                               << "'12a' is not a valid integer value.";
        QTest::newRow("slash sorts after the stop") << QByteArray("a/") << "a/.";
        QTest::newRow("full stop") << QByteArray("Disk full.") << "Disk full.";
        QTest::newRow("hyphen sorts before") << QByteArray("x-") << "x-";
        QTest::newRow("closing parenthesis") << QByteArray("(x)") << "(x)";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("Latin-1 byte") << QByteArray("Caf\xE9") << QString::fromLatin1("Caf\xE9.");
    }
    void errorBoxText() {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QCOMPARE(sk::ui::ErrorBoxText(std::string_view(message.constData(), static_cast<size_t>(message.size()))),
                 shown);
    }

    // Every box shows its text as the characters they are: a name, a log's value or a file
    // name that looks like markup is not taken for it. Real boxes, closed as they come.
    void boxesShowTextAsItIs_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("information") << 0;
        QTest::newRow("confirmation") << 1;
        QTest::newRow("error") << 2;
    }
    void boxesShowTextAsItIs() {
        QFETCH(int, kind);
        const QString text = "<script>alert(1)</script>"; // as markup, it shows nothing
        const std::function<void()> show[] = {
            [&] { sk::ui::MessageBoxes::information(nullptr, text); },
            [&] { sk::ui::MessageBoxes::confirm(nullptr, text); },
            [&] { sk::ui::MessageBoxes::error(nullptr, text.toStdString()); },
        };
        QString shown;
        int ink = 0;
        QTimer closer;
        closer.callOnTimeout([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown = label->text();
            const QImage image = label->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            box->done(0);
        });
        closer.start(5);
        show[kind]();
        QVERIFY(shown.startsWith(text));
        QVERIFY(ink > 0);
    }

    void builtInPicturesDecode() {
        const QImage title = DecodeJpeg(sk::ui::TitlePictureBytes());
        const QImage sponsor = DecodeJpeg(sk::ui::SponsorPictureBytes());
        QCOMPARE(title.size(), QSize(400, 96));
        QCOMPARE(sponsor.size(), QSize(180, 60));
        // The title picture is a dark gradient, the sponsor picture a light one: a decoder
        // that returned a blank buffer of the right size would fail here.
        QVERIFY(qGray(title.pixel(2, 2)) < 80);
        QVERIFY(qGray(sponsor.pixel(5, 5)) > 180);
    }

    void brokenBytesDecodeToNothing_data() {
        const QByteArray good = sk::ui::TitlePictureBytes();
        QByteArray badMarker = good;
        badMarker[3] = '\x00'; // the first segment marker no longer names a segment
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a JPEG") << QByteArray("GIF89a and some more bytes that are no JPEG");
        QTest::newRow("start of image only") << good.left(2);
        QTest::newRow("header only") << good.left(200);
        QTest::newRow("cut in the middle") << good.left(good.size() / 2);
        QTest::newRow("broken marker") << badMarker;
    }
    void brokenBytesDecodeToNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(DecodeJpeg(bytes).isNull());
    }
};

QTEST_MAIN(PartsTest)
#include "parts_test.moc"
