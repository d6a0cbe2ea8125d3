// The texts shown when the engine refuses a request, a call or a line fails,
// or a recording cannot start, in each UI language.
#include "failure_texts.h"
#include "sip_account.h"

#include "l10n.h"

#include <QTest>

// Both enums are columns in the tables below, and a test table stores its cells by meta-type, so
// the types are declared to it first.
Q_DECLARE_METATYPE(AppLang)
Q_DECLARE_METATYPE(EngineRequest)

class TestFailureTexts : public QObject {
    Q_OBJECT

private slots:
    // A Windows file error arrives as -120000 minus its number: -120112 is error 112, the full
    // disk, and -169999 is error 49999, the last one read this way. From -170000 on the code is
    // unknown and shown as it came. Errors 2, 3, 5 and 112 have words of their own, while 32 gets
    // the general file text with its number. The path follows on a line of its own where the file
    // or folder is the trouble, so -2, -3 and -9 go without it.
    void recordFailureTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("win 2") << -120002 << "Dosya oluşturulamadı:\n/k/a.wav";
        QTest::newRow("win 3") << -120003 << "Kayıt klasörüne erişilemedi:\n/k/a.wav";
        QTest::newRow("win 5") << -120005 << "Kayıt klasörüne yazma izni yok:\n/k/a.wav";
        QTest::newRow("win 32") << -120032 << "Dosya yazılamadı (Windows hatası 32):\n/k/a.wav";
        QTest::newRow("win 112") << -120112 << "Diskte yeterli alan yok:\n/k/a.wav";
        QTest::newRow("top of range")
            << -169999 << "Dosya yazılamadı (Windows hatası 49999):\n/k/a.wav";
        QTest::newRow("-2") << -2 << "Zaten kayıt sürüyor";
        QTest::newRow("-3") << -3 << "Görüşme bağlanmadan kayıt başlatılamaz";
        QTest::newRow("-4") << -4 << "Kayıt klasörünün yolu kullanılamıyor:\n/k/a.wav";
        QTest::newRow("-9") << -9 << "Kayıt başlatılamadı (kod: -9)";
        QTest::newRow("past the range") << -170000 << "Kayıt başlatılamadı (kod: -170000)";
    }

    void recordFailureTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        // No language is passed, and the Turkish text is expected. The next test names the
        // language in each call.
        QCOMPARE(describeRecordFailure(code, "/k/a.wav"), text);
    }

    void recordFailureTextsInEveryLanguage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("disk full en")
            << -120112 << AppLang::en << "Not enough space on the disk:\n/k/a.wav";
        QTest::newRow("other file error de")
            << -120032 << AppLang::de
            << "Die Datei konnte nicht geschrieben werden (Windows-Fehler 32):\n/k/a.wav";
        QTest::newRow("unusable path de")
            << -4 << AppLang::de << "Der Pfad des Aufnahmeordners ist nicht verwendbar:\n/k/a.wav";
        // The words for -5 name no file, so the text has no path but keeps the code in brackets,
        // as an unknown code does. The row for -4 above has the path and no code.
        QTest::newRow("no record file tr")
            << -5 << AppLang::tr
            << "Kayıt başlatılamadı: görüşme kayıt dosyası olmadan kuruldu (kod: -5)";
        QTest::newRow("no record file en")
            << -5 << AppLang::en
            << "Recording could not be started: the call was set up without a recording file "
               "(code -5)";
        QTest::newRow("unknown code de")
            << -9 << AppLang::de << "Die Aufnahme konnte nicht gestartet werden (Code -9)";
    }

    void recordFailureTextsInEveryLanguage() {
        QFETCH(int, code);
        QFETCH(AppLang, lang);
        QFETCH(QString, text);
        QCOMPARE(describeRecordFailure(code, "/k/a.wav", lang), text);
    }

    // A code with a meaning for the request is put in words, any other code
    // keeps the plain text; the number stays as the text always showed it. A
    // value means different things to different requests.
    void engineRefusals_data() {
        // The request has to be part of the key, as -4 shows: for a call it is a call that could
        // not be set up, for an account missing TLS, for a transfer a bad target, for the audio
        // devices a missing default device, and for a hand-over it has no meaning at all. A lookup
        // by the code alone would give a wrong reason for most of these.
        QTest::addColumn<EngineRequest>("request");
        QTest::addColumn<int>("code");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        // For a call or an account the number is shown without its sign, so -3 reads as code 3.
        // Transfer, hand-over, conference and audio texts keep the minus.
        QTest::newRow("call, bad target, en")
            << EngineRequest::call << -3 << AppLang::en
            << "The call could not be started: the number is not a valid address (code 3)";
        QTest::newRow("call, bad target, tr")
            << EngineRequest::call << -3 << AppLang::tr
            << "Arama başlatılamadı: numara geçerli bir adres değil (hata kodu: 3)";
        QTest::newRow("call, not placed, de")
            << EngineRequest::call << -4 << AppLang::de
            << "Der Anruf konnte nicht gestartet werden: Der SIP-Stack konnte ihn nicht aufbauen "
               "(Code 4)";
        QTest::newRow("call, no meaning, tr")
            << EngineRequest::call << -5 << AppLang::tr << "Arama başlatılamadı (hata kodu: 5)";
        QTest::newRow("call, no meaning, de") << EngineRequest::call << -5 << AppLang::de
                                              << "Der Anruf konnte nicht gestartet werden (Code 5)";
        // This code has words in English, in the next row, but not in Turkish. A meaning may thus
        // be missing in one language, and the text then falls back to the plain form with the
        // number.
        QTest::newRow("account refused, tr keeps the number only")
            << EngineRequest::addAccount << -5 << AppLang::tr << "Hesap eklenemedi (hata kodu: 5)";
        QTest::newRow("account refused, en")
            << EngineRequest::addAccount << -5 << AppLang::en
            << "The account could not be added: the SIP stack refused it (code 5)";
        QTest::newRow("account without TLS, de")
            << EngineRequest::addAccount << -4 << AppLang::de
            << "Das Konto konnte nicht hinzugefügt werden: TLS ist nicht verfügbar (Code 4)";
        QTest::newRow("start, no SIP stack, en")
            << EngineRequest::start << 5 << AppLang::en
            << "The audio engine could not be started: the SIP stack could not be created (code "
               "5)";
        // Start codes are positive in these rows. 5 has a meaning and 171 has none, so the text
        // for 171 ends after the number.
        QTest::newRow("start, no meaning, tr") << EngineRequest::start << 171 << AppLang::tr
                                               << "Ses motoru başlatılamadı (hata kodu: 171)";
        QTest::newRow("transfer, wrong state, en")
            << EngineRequest::transfer << -3 << AppLang::en
            << "Transfer failed: the call is in no state for it (code -3)";
        QTest::newRow("transfer, no meaning, tr")
            << EngineRequest::transfer << 5 << AppLang::tr << "Transfer başarısız (hata kodu: 5)";
        QTest::newRow("transfer, bad target, de")
            << EngineRequest::transfer << -4 << AppLang::de
            << "Weiterleitung fehlgeschlagen: Das Ziel ist keine gültige Adresse (Code -4)";
        QTest::newRow("hand-over, -4 has no meaning, en")
            << EngineRequest::handOver << -4 << AppLang::en << "Hand-over failed (code -4)";
        QTest::newRow("hand-over, not sent, tr")
            << EngineRequest::handOver << -5 << AppLang::tr
            << "Aktarma başarısız: SIP yığını isteği göndermedi (hata kodu: -5)";
        QTest::newRow("conference, same party, de")
            << EngineRequest::conference << -6 << AppLang::de
            << "Die Konferenz konnte nicht aufgebaut werden: Beide Anrufe gehen an dieselbe "
               "Adresse (Code -6)";
        QTest::newRow("conference, no meaning, tr") << EngineRequest::conference << 7 << AppLang::tr
                                                    << "Konferans kurulamadı (hata kodu: 7)";
        // The audio texts are whole sentences and close with a full stop after the bracket. When
        // the code has no meaning, as in the next row, a second sentence suggests that the device
        // may have been removed; a known cause takes its place here.
        QTest::newRow("audio, no default device, en")
            << EngineRequest::audioDevices << -4 << AppLang::en
            << "The audio device could not be set: the system has no default device (code -4).";
        QTest::newRow("audio, no meaning, tr")
            << EngineRequest::audioDevices << -7 << AppLang::tr
            << "Ses cihazı ayarlanamadı (kod: -7). Cihaz çıkarılmış olabilir.";
    }

    void engineRefusals() {
        QFETCH(EngineRequest, request);
        QFETCH(int, code);
        QFETCH(AppLang, lang);
        QFETCH(QString, text);
        QCOMPARE(describeEngineRefusal(request, code, lang), text);
        // refusal keeps the request and the code and takes the language only when the text is
        // asked for. Both ways have to give the same words, or a message would change with the
        // path it took.
        QCOMPARE(refusal(request, code).in(lang), text);
    }

    // A call's and a line's failure by SIP code; the other side's reason
    // phrase is shown as it came.
    void sipFailures_data() {
        // The line column picks the function under test: true goes to registrationFailureText,
        // false to describeCallFailure. The split matters because one code tells different things.
        // 408 on a line means an unreachable server with perhaps a wrong address or port, while on
        // a call it is the other side that did not answer.
        QTest::addColumn<bool>("line");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("call 404 tr")
            << false << 404 << "" << AppLang::tr << "Numara bulunamadı (SIP 404)";
        QTest::newRow("call 404 en")
            << false << 404 << "" << AppLang::en << "Number not found (SIP 404)";
        QTest::newRow("call 486 de")
            << false << 486 << "Busy Here" << AppLang::de << "Besetzt (SIP 486)";
        QTest::newRow("call 488 de, the standard phrase gives way")
            << false << 488 << "Not Acceptable Here" << AppLang::de
            << "Die Gegenseite hat die Audioeinstellungen nicht angenommen (Codecs oder "
               "Verschlüsselung) (SIP 488)";
        // Code 0 stands here for a failure with no SIP answer behind it. The general text is used,
        // and the number is shown all the same.
        QTest::newRow("call without a reason en")
            << false << 0 << "" << AppLang::en << "Call failed (SIP 0)";
        QTest::newRow("line 403 de") << true << 403 << "Forbidden" << AppLang::de
                                     << "Benutzername oder Passwort falsch (SIP 403)";
        QTest::newRow("line 408 en")
            << true << 408 << "" << AppLang::en
            << "Server unreachable (the address or port may be wrong) (SIP 408)";
        QTest::newRow("line 500 tr, standard phrase")
            << true << 500 << "Server Internal Error" << AppLang::tr
            << "Sunucuda bir hata oluştu (SIP 500)";
        // 480 has no text of its own for a line, so the general registration failure is shown. The
        // standard phrase is dropped even then, although it would say more than the general text
        // does.
        QTest::newRow("line 480 de, standard phrase")
            << true << 480 << "Temporarily Unavailable" << AppLang::de
            << "Anmeldung fehlgeschlagen (SIP 480)";
        // The phrase differs from the standard Forbidden, so it is put after the translated text,
        // with a colon between them and the number last.
        QTest::newRow("line 403 en, the registrar's own words")
            << true << 403 << "Account suspended" << AppLang::en
            << "Wrong user name or password: Account suspended (SIP 403)";
        QTest::newRow("line without a reason tr")
            << true << 0 << "" << AppLang::tr << "Kayıt başarısız (SIP 0)";
    }

    // Every common final answer in the UI's language with its number; the far
    // end's phrase is added only where it says more than the standard one.
    void sipAnswersInTheUiLanguage_data() {
        // The table is built in three parts: one Turkish row for each answer, checks on the
        // English and German texts made on the spot, and then single rows for the phrases that
        // need care.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        // One list serves the Turkish rows and the checks in the other languages, so a code added
        // here is tested in all three. The phrase column holds the standard phrase, which must
        // vanish from the Turkish text. 401 and 403 share one text on purpose of the table: both
        // say that the caller may not place the call.
        const struct {
            int code;
            const char *phrase;
            const char *turkish;
        } answers[] = {
            {400, "Bad Request", "Karşı taraf isteği anlamadı"},
            {401, "Unauthorized", "Arama yetkiniz yok"},
            {402, "Payment Required", "Arama için ödeme gerekiyor"},
            {403, "Forbidden", "Arama yetkiniz yok"},
            {404, "Not Found", "Numara bulunamadı"},
            {407, "Proxy Authentication Required", "Sunucu kimlik bilgilerini kabul etmedi"},
            {408, "Request Timeout", "Karşı taraf yanıt vermedi"},
            {480, "Temporarily Unavailable", "Karşı taraf şu anda ulaşılamıyor"},
            {481, "Call/Transaction Does Not Exist", "Karşı taraf bu görüşmeyi tanımıyor"},
            {484, "Address Incomplete", "Numara eksik"},
            {486, "Busy Here", "Hat meşgul"},
            {487, "Request Terminated", "Arama iptal edildi"},
            {488, "Not Acceptable Here",
             "Karşı taraf görüşmenin ses ayarlarını kabul etmedi (kodek veya şifreleme)"},
            {500, "Server Internal Error", "Sunucuda bir hata oluştu"},
            {502, "Bad Gateway", "Bir ağ geçidi aramayı iletemedi"},
            {503, "Service Unavailable", "Sunucu aramayı yönlendiremedi"},
            {504, "Server Time-out", "Sunucu zamanında yanıt alamadı"},
            {600, "Busy Everywhere", "Karşı taraf her yerde meşgul"},
            {603, "Decline", "Karşı taraf aramayı reddetti"},
            {604, "Does Not Exist Anywhere", "Numara hiçbir yerde yok"},
            {606, "Not Acceptable", "Karşı taraf aramayı bu haliyle kabul etmedi"},
        };
        // The expected text is put together from the list, so 486 gives "Hat meşgul (SIP 486)".
        // The phrases are plain ASCII and can be read as Latin-1, but the Turkish texts need UTF-8
        // or their letters would come out wrong.
        for (const auto &a : answers)
            QTest::newRow(qPrintable(QStringLiteral("%1 tr").arg(a.code)))
                << a.code << QString::fromLatin1(a.phrase) << AppLang::tr
                << QStringLiteral("%1 (SIP %2)").arg(QString::fromUtf8(a.turkish)).arg(a.code);
        // In English and German the same answers have a text of their own
        // too: never the bare phrase, never the text for any failure.
        for (const auto &a : answers)
            for (AppLang lang : {AppLang::en, AppLang::de}) {
                // These checks run while the table is being built, before the first row is tested.
                // A check that fails leaves this function at once, so the rows further down are
                // not added.
                const QString text = describeCallFailure(a.code, a.phrase, lang);
                const QString phrase = QString::fromLatin1(a.phrase);
                // English text may share words with the phrase, so only a text that is the bare
                // phrase followed by the bracket is refused. German text has no reason to hold the
                // English phrase, so there it may not appear anywhere, in upper or lower case.
                QVERIFY2(lang == AppLang::en ? !text.startsWith(phrase + QStringLiteral(" ("))
                                             : !text.contains(phrase, Qt::CaseInsensitive),
                         qPrintable(text));
                // callFailed is the general text for codes without words of their own. A code that
                // lost its entry would fall back to it and be caught here.
                QVERIFY2(!text.startsWith(T(lang, TextKey::callFailed)), qPrintable(text));
                // The number has to come last, whatever the text before it says.
                QVERIFY2(text.endsWith(QStringLiteral(" (SIP %1)").arg(a.code)), qPrintable(text));
            }
        QTest::newRow("603 tr") << 603 << "Decline" << AppLang::tr
                                << "Karşı taraf aramayı reddetti (SIP 603)";
        QTest::newRow("480 de") << 480 << "Temporarily Unavailable" << AppLang::de
                                << "Der Teilnehmer ist gerade nicht erreichbar (SIP 480)";
        // The phrase is compared without regard to case and to repeated blanks, so this one still
        // counts as the standard phrase and is not added.
        QTest::newRow("480 tr, phrase in other case and spacing")
            << 480 << "temporarily  unavailable" << AppLang::tr
            << "Karşı taraf şu anda ulaşılamıyor (SIP 480)";
        // The list above has this phrase as Server Time-out. The form without the hyphen has to
        // match it too, or the text would repeat itself in English.
        QTest::newRow("504 without the hyphen en") << 504 << "Server Timeout" << AppLang::en
                                                   << "The server got no answer in time (SIP 504)";
        // The far end's own words are shown as they came, so German words would also stand in an
        // English or Turkish text.
        QTest::newRow("486 custom phrase de") << 486 << "In der Mittagspause" << AppLang::de
                                              << "Besetzt: In der Mittagspause (SIP 486)";
        QTest::newRow("603 custom phrase tr")
            << 603 << "Do not disturb" << AppLang::tr
            << "Karşı taraf aramayı reddetti: Do not disturb (SIP 603)";
        // The carriage return and line feed together become one blank, where screenSafe would
        // leave two. The phrase comes from the network, and a line break in it would split the
        // message.
        QTest::newRow("a phrase with control characters is cleaned")
            << 480 << "Away\r\nX-Evil: 1" << AppLang::en
            << "The other side cannot be reached right now: Away X-Evil: 1 (SIP 480)";
        // Of the 300 letters 80 are kept, and an ellipsis marks the cut. The number after it stays
        // visible.
        QTest::newRow("an endless phrase is cut")
            << 486 << QString(300, QLatin1Char('a')) << AppLang::en
            << QStringLiteral("Line busy: %1… (SIP 486)").arg(QString(80, QLatin1Char('a')));
        // 452 has no words of its own, so the phrase is all that tells what happened and is kept
        // behind the general text. With an empty phrase, as in the next row, the colon goes too.
        QTest::newRow("uncommon code keeps the phrase tr")
            << 452 << "Unable to Join" << AppLang::tr
            << "Arama başarısız: Unable to Join (SIP 452)";
        QTest::newRow("uncommon code without a phrase de")
            << 499 << "" << AppLang::de << "Anruf fehlgeschlagen (SIP 499)";
    }

    void sipAnswersInTheUiLanguage() {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(AppLang, lang);
        QFETCH(QString, text);
        // Only calls are tested here; the answers to a registration are among the rows of
        // sipFailures.
        QCOMPARE(describeCallFailure(code, reason, lang), text);
    }

    void sipFailures() {
        QFETCH(bool, line);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QFETCH(AppLang, lang);
        QFETCH(QString, text);
        // Both functions take the same arguments in the same order, so one row layout serves calls
        // and lines.
        QCOMPARE(line ? registrationFailureText(code, reason, lang)
                      : describeCallFailure(code, reason, lang),
                 text);
    }
};

// The texts are plain strings and nothing is drawn, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failure_texts.moc"
