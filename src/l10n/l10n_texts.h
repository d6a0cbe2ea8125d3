#pragma once
// The one table of user-interface texts: key, Turkish, English, German.
//
// Composed texts hold their arguments as %1 (and %2) and are filled in by the
// functions of l10n.h; the three descriptions of voice encryption are one row
// per mode. Everything else is a plain text. Add a key here and it exists in
// the enumeration, in the lookup by name and in every language at once. A key
// that is a C++ keyword carries a trailing underscore, which its name drops.
//
// clang-format off
#define TORVI_TEXTS(X) \
    X(about, "Hakkında", "About", "Über") \
    X(connectionQuality, "Bağlantı: %1", "Connection: %1", "Verbindung: %1") \
    X(qualityGood, "iyi", "good", "gut") \
    X(qualityFair, "orta", "fair", "mäßig") \
    X(qualityPoor, "zayıf", "poor", "schlecht") \
    X(qualityMeasuring, "ölçülüyor", "measuring", "wird gemessen") \
    X(qualityLoss, "kayıp %%1", "loss %1%", "Verlust %1 %") \
    X(qualityJitter, "titreşim %1 ms", "jitter %1 ms", "Jitter %1 ms") \
    X(qualityDelay, "gecikme %1 ms", "delay %1 ms", "Verzögerung %1 ms") \
    X(colorScheme, "Görünüm", "Appearance", "Darstellung") \
    X(colorSchemeSystem, "Sistem", "System", "System") \
    X(colorSchemeLight, "Açık", "Light", "Hell") \
    X(colorSchemeDark, "Koyu", "Dark", "Dunkel") \
    X(keyboardShortcuts, "Klavye kısayolları", "Keyboard shortcuts", "Tastenkürzel") \
    X(keyCtrl, "Ctrl", "Ctrl", "Strg") \
    X(keyEnter, "Enter", "Enter", "Eingabe") \
    X(keyEscape, "Esc", "Esc", "Esc") \
    X(moveWithinList, "Listede bir satır yukarı veya aşağı", "One row up or down in a list", "In einer Liste eine Zeile hoch oder runter") \
    X(goToNumberField, "Numara alanına git", "Go to the number field", "Zum Nummernfeld") \
    X(doNotDisturb, "Rahatsız etmeyin", "Do not disturb", "Nicht stören") \
    X(doNotDisturbAllLines, "Tüm hatlarda rahatsız etmeyin", "Do not disturb on all lines", "Nicht stören auf allen Leitungen") \
    X(doNotDisturbForwards, "Rahatsız etmeyin: aramayı yönlendir (meşgul yerine)", "Do not disturb: forward the call (instead of busy)", "Nicht stören: Anruf weiterleiten (statt besetzt)") \
    X(intercomAnswer, "Santral isterse hemen cevapla (interkom)", "Answer at once when the server asks (intercom)", "Sofort annehmen, wenn der Server es verlangt (Gegensprechen)") \
    X(intercomAnswerHint, "Yalnızca bu hattın santralinden gelen aramalar", "Only calls that come through this line's server", "Nur Anrufe, die über den Server dieser Leitung kommen") \
    X(forwarding, "Yönlendirme", "Call forwarding", "Rufumleitung") \
    X(forwardAlways, "Her zaman yönlendir", "Always forward to", "Immer weiterleiten an") \
    X(forwardBusy, "Meşgulken yönlendir", "Forward when busy to", "Bei besetzt weiterleiten an") \
    X(forwardNoAnswer, "Yanıtsızsa yönlendir", "Forward when unanswered to", "Bei keiner Antwort weiterleiten an") \
    X(forwardNoAnswerDelay, "Yanıtsız yönlendirme öncesi saniye", "Seconds before forwarding an unanswered call", "Sekunden bis zur Weiterleitung ohne Antwort") \
    X(forwardTargetHint, "Numara ya da SIP adresi; boş: kapalı", "Number or SIP address; empty: off", "Nummer oder SIP-Adresse; leer: aus") \
    X(voicemail, "Sesli mesaj", "Voicemail", "Mailbox") \
    X(voicemailNew, "Sesli mesaj: %1 yeni", "Voicemail: %1 new", "Mailbox: %1 neu") \
    X(voicemailWaiting, "Yeni sesli mesaj var", "New voicemail", "Neue Sprachnachricht") \
    X(callVoicemail, "Sesli mesajları dinle", "Listen to voicemail", "Mailbox abhören") \
    X(voicemailNumber, "Sesli mesaj numarası (isteğe bağlı)", "Voicemail number (optional)", "Mailbox-Nummer (optional)") \
    X(pickupCode, "Çağrı alma kodu (isteğe bağlı)", "Call pick-up code (optional)", "Code zum Heranholen (optional)") \
    X(networkSettings, "Ağ", "Network", "Netzwerk") \
    X(outboundProxy, "Giden proxy (isteğe bağlı)", "Outbound proxy (optional)", "Outbound-Proxy (optional)") \
    X(authUser, "Kimlik doğrulama kullanıcı adı (isteğe bağlı)", "Authentication user name (optional)", "Benutzername zur Anmeldung (optional)") \
    X(registrationInterval, "Kayıt aralığı, saniye (boş: varsayılan)", "Registration interval, seconds (empty: default)", "Registrierungsintervall, Sekunden (leer: Standard)") \
    X(stunServer, "STUN sunucusu (isteğe bağlı)", "STUN server (optional)", "STUN-Server (optional)") \
    X(useIce, "ICE kullan", "Use ICE", "ICE verwenden") \
    X(useTurn, "TURN ile aktar", "Relay through TURN", "Über TURN weiterleiten") \
    X(turnUser, "TURN kullanıcı adı", "TURN user name", "TURN-Benutzername") \
    X(turnPassword, "TURN şifresi", "TURN password", "TURN-Passwort") \
    X(keepaliveInterval, "UDP canlı tutma, saniye (0: kapalı, boş: 15)", "UDP keep-alive, seconds (0: off, empty: 15)", "UDP-Keep-alive, Sekunden (0: aus, leer: 15)") \
    X(outboundProxyInvalid, "Biçim: sip:sunucu[:port][;transport=udp|tcp|tls]", "Format: sip:host[:port][;transport=udp|tcp|tls]", "Format: sip:Host[:Port][;transport=udp|tcp|tls]") \
    X(userNameInvalid, "Boşluk ve denetim karakteri içeremez", "Must not contain spaces or control characters", "Darf keine Leer- oder Steuerzeichen enthalten") \
    X(expiresOutOfRange, "60 ile 86400 arasında bir tam sayı olmalı", "Must be a whole number from 60 to 86400", "Muss eine ganze Zahl von 60 bis 86400 sein") \
    X(stunServerInvalid, "Biçim: sunucu[:port]", "Format: host[:port]", "Format: Host[:Port]") \
    X(turnNeedsServer, "TURN için bir STUN sunucusu gerekli", "TURN needs a STUN server", "TURN benötigt einen STUN-Server") \
    X(passwordInvalid, "Denetim karakteri içeremez", "Must not contain control characters", "Darf keine Steuerzeichen enthalten") \
    X(keepaliveOutOfRange, "0 ile 3600 arasında bir tam sayı olmalı", "Must be a whole number from 0 to 3600", "Muss eine ganze Zahl von 0 bis 3600 sein") \
    X(watchLine, "Hattını izle", "Watch their line", "Leitung beobachten") \
    X(watchLineInfo, "Boşta, çalıyor ya da görüşmede olduğunu gösterir", "Shows whether they are idle, ringing or on a call", "Zeigt, ob frei, klingelnd oder im Gespräch") \
    X(lineIdle, "Boşta", "Idle", "Frei") \
    X(lineRinging, "Çalıyor", "Ringing", "Klingelt") \
    X(lineBusy, "Görüşmede", "On a call", "Im Gespräch") \
    X(lineUnknown, "Durumu bilinmiyor", "Status unknown", "Status unbekannt") \
    X(pickUp, "Çağrıyı al", "Pick up", "Heranholen") \
    X(accountName, "Hesap adı (isteğe bağlı)", "Account name (optional)", "Kontoname (optional)") \
    X(accounts, "Hesaplar", "Accounts", "Konten") \
    X(activeLine, "Aktif hat", "Active line", "Aktive Leitung") \
    X(addAccount, "Hesap ekle", "Add account", "Konto hinzufügen") \
    X(addAndConnect, "Ekle ve bağlan", "Add and connect", "Hinzufügen und verbinden") \
    X(addContact, "Kişi ekle", "Add contact", "Kontakt hinzufügen") \
    X(addToContacts, "Rehbere ekle", "Add to contacts", "Zu Kontakten hinzufügen") \
    X(advanced, "Gelişmiş", "Advanced", "Erweitert") \
    X(advancedCodecsSubtitle, "%1/%2 kodek aktif · sıralamak için dokun", "%1/%2 codecs enabled · tap to reorder", "%1/%2 Codecs aktiv · zum Sortieren tippen") \
    X(allLinesActive, "Tüm hatları aktif tut", "Keep all lines active", "Alle Leitungen aktiv halten") \
    X(allLinesOn, "Aramalar tüm hatlardan gelebilir", "Calls can arrive on all lines", "Anrufe können auf allen Leitungen eingehen") \
    X(alwaysOnTop, "Her zaman üstte", "Always on top", "Immer im Vordergrund") \
    X(alwaysOnTopInfo, "Torvi penceresi diğer pencerelerin üzerinde kalır", "Torvi window stays above other windows", "Torvi-Fenster bleibt über anderen Fenstern") \
    X(answer, "Yanıtla", "Answer", "Annehmen") \
    X(answerDelay, "Yanıtlamadan önce bekle", "Wait before answering", "Wartezeit vor dem Annehmen") \
    X(answerWithHold, "Yanıtla (mevcut görüşme beklemeye alınır)", "Answer (current call will be held)", "Annehmen (aktueller Anruf wird gehalten)") \
    X(audioDevices, "Ses aygıtları", "Audio devices", "Audiogeräte") \
    X(autoAnswer, "Gelen aramaları otomatik yanıtla", "Auto-answer incoming calls", "Eingehende Anrufe automatisch annehmen") \
    X(autoAnswerInfo, "Sürekli görüşmedeki kulaklık kullanıcıları için", "For headset users on continuous calls", "Für Headset-Nutzer im Dauereinsatz") \
    X(autoAnswering, "Otomatik yanıtlanıyor…", "Auto-answering…", "Automatische Annahme…") \
    X(autoRecord, "Aramaları otomatik kaydet", "Record calls automatically", "Anrufe automatisch aufnehmen") \
    X(autoRecordInfo, "Her görüşme numara ve zaman bilgisiyle kaydedilir", "Each call is saved with number and timestamp", "Jeder Anruf wird mit Nummer und Zeitstempel gespeichert") \
    X(back, "Geri", "Back", "Zurück") \
    X(call, "Ara", "Call", "Anrufen") \
    X(callBack, "Geri ara", "Call back", "Zurückrufen") \
    X(callFromThisLine, "Bu hattan ara", "Call from this line", "Über diese Leitung anrufen") \
    X(calling, "Aranıyor…", "Calling…", "Anruf…") \
    X(calls, "Aramalar", "Calls", "Anrufe") \
    X(cancel, "Vazgeç", "Cancel", "Abbrechen") \
    X(cannotSwitchDuringCall, "Görüşme sürerken hat değiştirilemez", "You cannot switch lines during a call", "Leitung kann während eines Anrufs nicht gewechselt werden") \
    X(chooseFolder, "Klasör seç", "Choose folder", "Ordner wählen") \
    X(clear, "Temizle", "Clear", "Leeren") \
    X(clearHistoryTitle, "Tüm arama geçmişi silinsin mi?", "Clear the whole call history?", "Den ganzen Anrufverlauf löschen?") \
    X(clearHistoryBody, "Tüm aramalar geçmişten silinecek. Bu işlem geri alınamaz; rehberiniz kalır.", "Every call will be removed from the history. This cannot be undone; your contacts stay.", "Alle Anrufe werden aus dem Verlauf gelöscht. Das lässt sich nicht rückgängig machen; Ihre Kontakte bleiben.") \
    X(clearSearch, "Aramayı temizle", "Clear search", "Suche leeren") \
    X(close, "Kapat", "Close", "Schließen") \
    X(codecs, "Kodekler", "Codecs", "Codecs") \
    X(codecsEmpty, "Kodek listesi için bir hesaba bağlanın.", "Connect to an account to see codecs.", "Verbinden Sie ein Konto, um Codecs zu sehen.") \
    X(codecsHint, "Sırayı değiştirmek için soldaki tutamaktan sürükleyin. Üstteki kodekler önce denenir; kapalı olanlar hiç önerilmez.", "Drag by the left handle to reorder. Higher ones are tried first; disabled ones are never offered.", "Zum Umsortieren am linken Griff ziehen. Weiter oben stehende werden zuerst versucht, deaktivierte nie angeboten.") \
    X(codecsNeedAccount, "Kodekleri görmek için bir hesaba bağlanın.", "Connect to an account to see codecs.", "Verbinden Sie ein Konto, um die Codecs zu sehen.") \
    X(connected, "Bağlı", "Connected", "Verbunden") \
    X(connecting, "Bağlanıyor", "Connecting…", "Verbinde…") \
    X(connectToCall, "Arama yapmak için ayarlardan bir hesap ekleyin", "Add an account in settings to make calls", "Fügen Sie ein Konto in den Einstellungen hinzu, um anzurufen") \
    X(contactsTitle, "Rehber", "Contacts", "Kontakte") \
    X(defaultLocation, "Varsayılan konum", "Default location", "Standardspeicherort") \
    X(defaultSuffix, "(varsayılan)", "(default)", "(Standard)") \
    X(delete_, "Sil", "Delete", "Löschen") \
    X(deleteLastDigit, "Son rakamı sil", "Delete last digit", "Letzte Ziffer löschen") \
    X(deleteAccountBody, "%1 hesabı kaldırılacak. Çağrı kayıtlarınız ve diğer ayarlarınız etkilenmez.", "%1 will be removed. Your call history and other settings are not affected.", "%1 wird entfernt. Ihr Anrufverlauf und andere Einstellungen sind nicht betroffen.") \
    X(deleteAccountTitle, "Hesap silinsin mi?", "Delete account?", "Konto löschen?") \
    X(deleteRecord, "Kaydı sil", "Delete record", "Eintrag löschen") \
    X(displayName, "Görünen ad (isteğe bağlı)", "Display name (optional)", "Anzeigename (optional)") \
    X(edit, "Düzenle", "Edit", "Bearbeiten") \
    X(editAccount, "Hesabı düzenle", "Edit account", "Konto bearbeiten") \
    X(editContact, "Kişiyi düzenle", "Edit contact", "Kontakt bearbeiten") \
    X(enterNumber, "Numara girin", "Enter number", "Nummer eingeben") \
    X(error, "Hata", "Error", "Fehler") \
    X(example, "örnek", "e.g.", "z. B.") \
    X(sampleLineName, "Ofis hattı", "Office line", "Büroleitung") \
    X(exportContacts, "Rehberi dışa aktar", "Export contacts", "Kontakte exportieren") \
    X(csvFiles, "CSV dosyaları", "CSV files", "CSV-Dateien") \
    X(exportDone, "Rehber dışa aktarıldı", "Contacts exported", "Kontakte exportiert") \
    X(funnelBody, "Merindo ile tarayıcı üzerinden, sıfır kurulumla bulut çağrı merkezi: dialer, kampanya, raporlama ve KVKK dostu AI.", "Merindo: a zero-install, browser-based cloud call center — dialer, campaigns, reporting and privacy-friendly AI.", "Merindo: ein browserbasiertes Cloud-Callcenter ohne Installation — Dialer, Kampagnen, Berichte und datenschutzfreundliche KI.") \
    X(funnelTitle, "Ekibinizle çağrı merkezi mi kuruyorsunuz?", "Building a call center with your team?", "Bauen Sie ein Callcenter mit Ihrem Team auf?") \
    X(general, "Genel", "General", "Allgemein") \
    X(hidePassword, "Şifreyi gizle", "Hide password", "Passwort verbergen") \
    X(handOver, "Devret", "Hand over", "Übergeben") \
    X(handOverHint, "\"Devret\": bekleyen %1 bu görüşmeye aktarılır", "\"Hand over\": %1, on hold, is put through to this call", "„Übergeben“: %1 (gehalten) wird mit diesem Anruf verbunden") \
    X(hangup, "Kapat", "Hang up", "Auflegen") \
    X(history, "Geçmiş", "History", "Verlauf") \
    X(historyTitle, "Arama geçmişi", "Call history", "Anrufverlauf") \
    X(hold, "Beklet", "Hold", "Halten") \
    X(importContacts, "Rehberi içe aktar", "Import contacts", "Kontakte importieren") \
    X(importingContacts, "Rehber içe aktarılıyor", "Importing contacts", "Kontakte werden importiert") \
    X(importedCount, "%1 kişi içe aktarıldı", "%1 contacts imported", "%1 Kontakte importiert") \
    X(incoming, "Geliyor…", "Incoming…", "Eingehend…") \
    X(incomingCallLabel, "Gelen arama", "Incoming call", "Eingehender Anruf") \
    X(inConferenceFor, "Konferansta · %1", "In conference · %1", "In Konferenz · %1") \
    X(instantly, "Hemen", "Instantly", "Sofort") \
    X(keyringLocked, "Anahtarlık kilitli: hat şifreleri okunamadı. Kilidini açın; hatlar, anahtarlık açılır açılmaz bağlanır.", "The keyring is locked: line passwords could not be read. Unlock it: the lines connect as soon as it is open.", "Der Schlüsselbund ist gesperrt: Die Passwörter der Leitungen konnten nicht gelesen werden. Entsperren Sie ihn: Die Leitungen verbinden sich, sobald er offen ist.") \
    X(waitingForKeyring, "Anahtarlığın kilidinin açılması bekleniyor", "Waiting for the keyring to be unlocked", "Warte auf das Entsperren des Schlüsselbunds") \
    X(passwordNotStoredYet, "Şifre henüz kaydedilmedi: anahtarlığın kilidi açılınca kaydedilecek", "Password not saved yet: it is saved once the keyring is unlocked", "Passwort noch nicht gespeichert: Es wird gespeichert, sobald der Schlüsselbund entsperrt ist") \
    X(language, "Dil", "Language", "Sprache") \
    X(lineBadgeActive, "AKTİF", "ACTIVE", "AKTIV") \
    X(lineBadgeOutgoing, "GİDEN", "OUT", "AUSGANG") \
    X(linkOpenFailed, "Bağlantı açılamadı: %1", "Could not open link: %1", "Link konnte nicht geöffnet werden: %1") \
    X(merge, "Birleştir", "Merge", "Zusammenführen") \
    X(microphone, "Mikrofon", "Microphone", "Mikrofon") \
    X(missed, "Cevapsız", "Missed", "Verpasst") \
    X(moreOptions, "Diğer seçenekler", "More options", "Weitere Optionen") \
    X(mute, "Sustur", "Mute", "Stumm") \
    X(nameFieldRequired, "İsim *", "Name *", "Name *") \
    X(nameRequired, "İsim gerekli", "Name is required", "Name ist erforderlich") \
    X(noAccount, "Hesap yok", "No account", "Kein Konto") \
    X(noAccountBound, "Hiçbir hesap bağlı değil", "No account connected", "Kein Konto verbunden") \
    X(noAccountsYet, "Henüz hesap yok. Arama yapabilmek için bir SIP hesabı ekleyin.", "No accounts yet. Add a SIP account to make calls.", "Noch kein Konto. Fügen Sie ein SIP-Konto hinzu, um anrufen zu können.") \
    X(noContacts, "Rehberde henüz kimse yok.", "No contacts yet.", "Noch keine Kontakte.") \
    X(noHistory, "Henüz arama kaydı yok.", "No call records yet.", "Noch keine Anrufe verzeichnet.") \
    X(notAnswered, "Yanıtlanmadı", "Not answered", "Nicht angenommen") \
    X(notConnected, "Bağlı değil", "Not connected", "Nicht verbunden") \
    X(note, "Not (isteğe bağlı)", "Note (optional)", "Notiz (optional)") \
    X(numberFieldRequired, "Numara *", "Number *", "Nummer *") \
    X(numberRequired, "Numara gerekli", "Number is required", "Nummer ist erforderlich") \
    X(oneLineOn, "Aramalar yalnızca seçili hattan gelir", "Calls arrive only on the selected line", "Anrufe kommen nur auf der ausgewählten Leitung an") \
    X(onHold, "Beklemede", "On hold", "Gehalten") \
    X(onHoldFor, "Beklemede · %1", "On hold · %1", "Gehalten · %1") \
    X(outgoingLine, "Giden hat", "Outgoing line", "Ausgehende Leitung") \
    X(passiveLine, "Pasif", "Passive", "Passiv") \
    X(password, "Şifre", "Password", "Passwort") \
    X(preferencesKept, "Ayarlar dosyası okunamadı, ayarlar baştan başladı. Eski dosya saklandı: %1", "The settings file could not be read and the settings started afresh. The old file is kept as %1", "Die Einstellungsdatei war nicht lesbar, die Einstellungen beginnen neu. Die alte Datei liegt unter %1") \
    X(pickRecordFolderDialog, "Kayıtların saklanacağı klasörü seçin", "Choose the folder for recordings", "Ordner für Aufnahmen wählen") \
    X(record, "Kaydet", "Record", "Aufnahme") \
    X(recordFolder, "Kayıt klasörü", "Recording folder", "Aufnahmeordner") \
    X(recording, "Kaydediliyor", "Recording", "Aufnahme läuft") \
    X(recordSection, "Kayıt", "Recording", "Aufnahme") \
    X(refresh, "Yenile", "Refresh", "Aktualisieren") \
    X(reject, "Reddet", "Reject", "Ablehnen") \
    X(restoreDefault, "Varsayılana dön", "Restore default", "Standard") \
    X(resume, "Devam et", "Resume", "Fortsetzen") \
    X(returnToCall, "Geri dön", "Return", "Zurück") \
    X(ringDevice, "Zil aygıtı", "Ring device", "Klingelgerät") \
    X(ringInfo, "Kulaklık takılıyken de aramaları duymak için zil sesini bir hoparlöre yönlendirin.", "Route the ringtone to a speaker to hear calls even with a headset on.", "Leiten Sie den Klingelton auf einen Lautsprecher, damit Sie Anrufe auch mit Headset hören.") \
    X(save, "Kaydet", "Save", "Speichern") \
    X(saveAndConnect, "Kaydet ve bağlan", "Save and connect", "Speichern und verbinden") \
    X(searchContacts, "Ara (isim veya numara)", "Search (name or number)", "Suchen (Name oder Nummer)") \
    X(searchHistory, "Ara (numara veya kişi)", "Search (number or contact)", "Suchen (Nummer oder Kontakt)") \
    X(seconds, "%1 saniye", "%1 seconds", "%1 Sekunden") \
    X(serverRequired, "Sunucu adresi gerekli", "Server address is required", "Serveradresse ist erforderlich") \
    X(settings, "Ayarlar", "Settings", "Einstellungen") \
    X(showPassword, "Şifreyi göster", "Show password", "Passwort anzeigen") \
    X(sipServerRequired, "SIP sunucusu *", "SIP server *", "SIP-Server *") \
    X(speaker, "Hoparlör", "Speaker", "Lautsprecher") \
    X(srtp, "Ses şifreleme (SRTP)", "Voice encryption (SRTP)", "Sprachverschlüsselung (SRTP)") \
    X(srtpDisabled, "Kapalı", "Off", "Aus") \
    X(srtpOptional, "Mümkünse", "If possible", "Wenn möglich") \
    X(srtpMandatory, "Zorunlu", "Required", "Erforderlich") \
    X(srtpDescriptionDisabled, "Ses şifrelenmez", "Voice is not encrypted", "Sprache wird nicht verschlüsselt") \
    X(srtpDescriptionOptional, "Karşı taraf destekliyorsa şifrelenir", "Encrypted if the other party supports it", "Verschlüsselt, wenn die Gegenseite dies unterstützt") \
    X(srtpDescriptionMandatory, "Şifrelenemezse çağrı kurulmaz", "Call fails if encryption is not possible", "Anruf schlägt fehl, wenn keine Verschlüsselung möglich ist") \
    X(stop, "Durdur", "Stop", "Stopp") \
    X(systemDefault, "Sistem varsayılanı", "System default", "Systemstandard") \
    X(switchLine, "Hat değiştir", "Switch line", "Leitung wechseln") \
    X(switchTo, "Geçiş yap", "Switch", "Wechseln") \
    X(targetNumber, "Hedef numara", "Target number", "Zielnummer") \
    X(tlsEncrypted, "TLS (şifreli)", "TLS (encrypted)", "TLS (verschlüsselt)") \
    X(transfer, "Aktar", "Transfer", "Weiterleiten") \
    X(addCall, "Arama ekle", "Add call", "Weiterer Anruf") \
    X(transferCallTitle, "Aramayı aktar", "Transfer call", "Anruf weiterleiten") \
    X(transferInfo, "Görüşme hedefe devredilir ve sizin tarafınızda sona erer.", "The call is handed to the target and ends on your side.", "Der Anruf wird an das Ziel übergeben und endet bei Ihnen.") \
    X(transferring, "Aktarılıyor…", "Transferring…", "Wird weitergeleitet…") \
    X(transportType, "Taşıma protokolü", "Transport type", "Transportart") \
    X(udpDefault, "UDP (varsayılan)", "UDP (default)", "UDP (Standard)") \
    X(unmute, "Sesi aç", "Unmute", "Ton an") \
    X(usernameFieldRequired, "Kullanıcı adı *", "Username *", "Benutzername *") \
    X(usernameRequired, "Kullanıcı adı gerekli", "Username is required", "Benutzername ist erforderlich") \
    X(useThisLine, "Bu hattı kullan", "Use this line", "Diese Leitung verwenden") \
    X(vaultKeyDamaged, "Anahtarlıktaki şifre kasası anahtarı bozuk: hat şifreleri okunamadı. Anahtarı geri yükleyin ya da silin, Torvi'yi yeniden başlatıp şifreleri yeniden girin.", "The password vault key in the keyring is damaged: line passwords could not be read. Restore the key, or delete it, restart Torvi and enter the passwords again.", "Der Schlüssel des Passworttresors im Schlüsselbund ist beschädigt: Die Passwörter der Leitungen konnten nicht gelesen werden. Stellen Sie den Schlüssel wieder her oder löschen Sie ihn, starten Sie Torvi neu und geben Sie die Passwörter erneut ein.") \
    X(versionLabel, "Sürüm %1", "Version %1", "Version %1") \
    X(waitingCall, "Bekleyen arama", "Waiting call", "Wartender Anruf") \
    X(yesterdayAt, "Dün ", "Yesterday ", "Gestern ")

// The texts of the telephony service (errors under the dial pad, the settings
// and the call panel, a line's registration status, call and recording
// failures), of the tray menu and of the desktop notifications. A refusal of
// the engine has one row per result code with a known meaning, besides the
// row for any other code; %1 is the number as the text shows it. In Turkish a
// few of those rows keep the bare number, as they always read.
#define TORVI_SERVICE_TEXTS(X) \
    X(poorConnection, "Bağlantı zayıf: ses kesilip gidebilir", "Poor connection: the sound may break up", "Schlechte Verbindung: Der Ton kann aussetzen") \
    X(micGoneInCall, "Mikrofon çıkarıldı; görüşme sistemin varsayılan mikrofonuyla sürüyor", "The microphone was unplugged; the call goes on with the system's default microphone", "Das Mikrofon wurde getrennt; das Gespräch läuft mit dem Standardmikrofon des Systems weiter") \
    X(speakerGoneInCall, "Hoparlör çıkarıldı; görüşme sistemin varsayılan hoparlörüyle sürüyor", "The speaker was unplugged; the call goes on with the system's default speaker", "Der Lautsprecher wurde getrennt; das Gespräch läuft mit dem Standardlautsprecher des Systems weiter") \
    X(headsetGoneInCall, "Kulaklık çıkarıldı; görüşme sistemin varsayılan mikrofon ve hoparlörüyle sürüyor", "The headset was unplugged; the call goes on with the system's default microphone and speaker", "Das Headset wurde getrennt; das Gespräch läuft mit Standardmikrofon und -lautsprecher des Systems weiter") \
    X(engineStartFailed, "Ses motoru başlatılamadı (hata kodu: %1)", "The audio engine could not be started (code %1)", "Die Audio-Engine konnte nicht gestartet werden (Code %1)") \
    X(engineStartNoFolder, "Ses motoru başlatılamadı: özel klasörü oluşturulamadı (hata kodu: %1)", "The audio engine could not be started: it could not make its private folder (code %1)", "Die Audio-Engine konnte nicht gestartet werden: Ihr privater Ordner ließ sich nicht anlegen (Code %1)") \
    X(engineStartNoConfig, "Ses motoru başlatılamadı: SIP yığını ayarları reddetti (hata kodu: %1)", "The audio engine could not be started: the SIP stack refused its settings (code %1)", "Die Audio-Engine konnte nicht gestartet werden: Der SIP-Stack hat die Einstellungen abgelehnt (Code %1)") \
    X(engineStartNoCore, "Ses motoru başlatılamadı: SIP yığını oluşturulamadı (hata kodu: %1)", "The audio engine could not be started: the SIP stack could not be created (code %1)", "Die Audio-Engine konnte nicht gestartet werden: Der SIP-Stack ließ sich nicht erzeugen (Code %1)") \
    X(engineStartNoStart, "Ses motoru başlatılamadı: SIP yığını çalışmaya başlamadı (hata kodu: %1)", "The audio engine could not be started: the SIP stack did not start (code %1)", "Die Audio-Engine konnte nicht gestartet werden: Der SIP-Stack ist nicht angelaufen (Code %1)") \
    X(engineLoadFailed, "Ses motoru yüklenemedi: %1", "The audio engine could not be loaded: %1", "Die Audio-Engine konnte nicht geladen werden: %1") \
    X(noLine, "Önce bir hesaba bağlanmalısınız", "Connect to an account first", "Verbinden Sie zuerst ein Konto") \
    X(lineNotConnected, "%1 hattı bağlı değil", "Line %1 is not connected", "Leitung %1 ist nicht verbunden") \
    X(lineFailedWithReason, "%1 hattı bağlı değil: %2", "Line %1 is not connected: %2", "Leitung %1 ist nicht verbunden: %2") \
    X(accountAddFailed, "Hesap eklenemedi (hata kodu: %1)", "The account could not be added (code %1)", "Das Konto konnte nicht hinzugefügt werden (Code %1)") \
    X(accountAddBadAddress, "Hesap eklenemedi: sunucu veya kullanıcı adı geçerli bir adres değil (hata kodu: %1)", "The account could not be added: the server or user name is not a valid address (code %1)", "Das Konto konnte nicht hinzugefügt werden: Server oder Benutzername ergeben keine gültige Adresse (Code %1)") \
    X(accountAddBadOption, "Hesap eklenemedi: taşıma protokolü veya ses şifreleme ayarı bilinmiyor (hata kodu: %1)", "The account could not be added: unknown transport or voice encryption setting (code %1)", "Das Konto konnte nicht hinzugefügt werden: Transportart oder Sprachverschlüsselung unbekannt (Code %1)") \
    X(accountAddNoTls, "Hesap eklenemedi: TLS kullanılamıyor (hata kodu: %1)", "The account could not be added: TLS is not available (code %1)", "Das Konto konnte nicht hinzugefügt werden: TLS ist nicht verfügbar (Code %1)") \
    X(accountAddRefused, "Hesap eklenemedi (hata kodu: %1)", "The account could not be added: the SIP stack refused it (code %1)", "Das Konto konnte nicht hinzugefügt werden: Der SIP-Stack hat es abgelehnt (Code %1)") \
    X(wrongCredentials, "Kullanıcı adı veya şifre hatalı", "Wrong user name or password", "Benutzername oder Passwort falsch") \
    X(accountNotFound, "Hesap sunucuda bulunamadı", "Account not found on the server", "Konto auf dem Server nicht gefunden") \
    X(serverUnreachable, "Sunucuya ulaşılamıyor (adres veya port yanlış olabilir)", "Server unreachable (the address or port may be wrong)", "Server nicht erreichbar (Adresse oder Port könnte falsch sein)") \
    X(serverUnavailable, "Sunucu şu anda hizmet veremiyor", "The server is not available right now", "Der Server ist gerade nicht verfügbar") \
    X(registrationFailed, "Kayıt başarısız", "Registration failed", "Anmeldung fehlgeschlagen") \
    X(callStartFailed, "Arama başlatılamadı (hata kodu: %1)", "The call could not be started (code %1)", "Der Anruf konnte nicht gestartet werden (Code %1)") \
    X(callStartUnknownLine, "Arama başlatılamadı: hat ses motorunda kayıtlı değil (hata kodu: %1)", "The call could not be started: the audio engine does not know the line (code %1)", "Der Anruf konnte nicht gestartet werden: Die Audio-Engine kennt die Leitung nicht (Code %1)") \
    X(callStartBadTarget, "Arama başlatılamadı: numara geçerli bir adres değil (hata kodu: %1)", "The call could not be started: the number is not a valid address (code %1)", "Der Anruf konnte nicht gestartet werden: Die Nummer ist keine gültige Adresse (Code %1)") \
    X(callStartNotPlaced, "Arama başlatılamadı: SIP yığını aramayı kuramadı (hata kodu: %1)", "The call could not be started: the SIP stack could not place it (code %1)", "Der Anruf konnte nicht gestartet werden: Der SIP-Stack konnte ihn nicht aufbauen (Code %1)") \
    X(transferNeedsConnectedCall, "Transfer için görüşmenin bağlanmış olması gerekir", "The call must be connected before it can be transferred", "Der Anruf muss verbunden sein, bevor er weitergeleitet werden kann") \
    X(transferFailed, "Transfer başarısız (hata kodu: %1)", "Transfer failed (code %1)", "Weiterleitung fehlgeschlagen (Code %1)") \
    X(transferUnknownCall, "Transfer başarısız: görüşme artık yok (hata kodu: %1)", "Transfer failed: the call no longer exists (code %1)", "Weiterleitung fehlgeschlagen: Der Anruf besteht nicht mehr (Code %1)") \
    X(transferWrongState, "Transfer başarısız: görüşme bu işlem için uygun durumda değil (hata kodu: %1)", "Transfer failed: the call is in no state for it (code %1)", "Weiterleitung fehlgeschlagen: Der Anruf ist dafür im falschen Zustand (Code %1)") \
    X(transferBadTarget, "Transfer başarısız: hedef geçerli bir adres değil (hata kodu: %1)", "Transfer failed: the target is not a valid address (code %1)", "Weiterleitung fehlgeschlagen: Das Ziel ist keine gültige Adresse (Code %1)") \
    X(transferNotSent, "Transfer başarısız: SIP yığını isteği göndermedi (hata kodu: %1)", "Transfer failed: the SIP stack refused to send the request (code %1)", "Weiterleitung fehlgeschlagen: Der SIP-Stack hat die Anfrage nicht gesendet (Code %1)") \
    X(handOverNeedsConnectedTarget, "Aktarmadan önce hedefle görüşme kurulmalı", "Connect to the target before handing the call over", "Verbinden Sie sich vor der Übergabe mit dem Ziel") \
    X(handOverFailed, "Aktarma başarısız (hata kodu: %1)", "Hand-over failed (code %1)", "Übergabe fehlgeschlagen (Code %1)") \
    X(handOverUnknownCall, "Aktarma başarısız: görüşme artık yok (hata kodu: %1)", "Hand-over failed: the call no longer exists (code %1)", "Übergabe fehlgeschlagen: Der Anruf besteht nicht mehr (Code %1)") \
    X(handOverWrongState, "Aktarma başarısız: görüşme bu işlem için uygun durumda değil (hata kodu: %1)", "Hand-over failed: the call is in no state for it (code %1)", "Übergabe fehlgeschlagen: Der Anruf ist dafür im falschen Zustand (Code %1)") \
    X(handOverNotSent, "Aktarma başarısız: SIP yığını isteği göndermedi (hata kodu: %1)", "Hand-over failed: the SIP stack refused to send the request (code %1)", "Übergabe fehlgeschlagen: Der SIP-Stack hat die Anfrage nicht gesendet (Code %1)") \
    X(transferTargetNotReached, "Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor", "Transfer not completed: the target was not reached, the call goes on", "Weiterleitung nicht abgeschlossen: Ziel nicht erreicht, der Anruf läuft weiter") \
    X(holdFailed, "Arama beklemeye alınamadı", "The call could not be put on hold", "Der Anruf konnte nicht gehalten werden") \
    X(resumeFailed, "Arama beklemeden çıkarılamadı", "The call could not be taken off hold", "Der Anruf konnte nicht fortgesetzt werden") \
    X(transferRefused, "Karşı taraf aktarımı kabul etmedi, görüşme sürüyor", "The other party did not accept the transfer, the call goes on", "Die Gegenseite hat die Weiterleitung abgelehnt, der Anruf läuft weiter") \
    X(callTransferred, "Görüşme aktarıldı", "Call transferred", "Anruf weitergeleitet") \
    X(conferenceNeedsActiveCalls, "Konferans için her iki görüşme de aktif olmalı", "Both calls must be active for a conference", "Für eine Konferenz müssen beide Anrufe aktiv sein") \
    X(conferenceFailed, "Konferans kurulamadı (hata kodu: %1)", "The conference could not be set up (code %1)", "Die Konferenz konnte nicht aufgebaut werden (Code %1)") \
    X(conferenceSameCall, "Konferans kurulamadı: iki kez aynı görüşme seçildi (hata kodu: %1)", "The conference could not be set up: both are the same call (code %1)", "Die Konferenz konnte nicht aufgebaut werden: Beide sind derselbe Anruf (Code %1)") \
    X(conferenceCallUpdating, "Konferans kurulamadı: bekletme veya devam ettirme sürüyor (hata kodu: %1)", "The conference could not be set up: a hold or resume is still under way (code %1)", "Die Konferenz konnte nicht aufgebaut werden: Halten oder Fortsetzen läuft noch (Code %1)") \
    X(conferenceNotJoined, "Konferans kurulamadı: SIP yığını görüşmeleri birleştiremedi (hata kodu: %1)", "The conference could not be set up: the SIP stack did not join the calls (code %1)", "Die Konferenz konnte nicht aufgebaut werden: Der SIP-Stack hat die Anrufe nicht verbunden (Code %1)") \
    X(conferenceSameParty, "Konferans kurulamadı: iki görüşme de aynı adrese gidiyor (hata kodu: %1)", "The conference could not be set up: both calls go to the same address (code %1)", "Die Konferenz konnte nicht aufgebaut werden: Beide Anrufe gehen an dieselbe Adresse (Code %1)") \
    X(unknownNumber, "Bilinmeyen numara", "Unknown number", "Unbekannte Nummer") \
    X(callNotAllowed, "Arama yetkiniz yok", "You are not allowed to make this call", "Sie dürfen diesen Anruf nicht tätigen") \
    X(numberNotFound, "Numara bulunamadı", "Number not found", "Nummer nicht gefunden") \
    X(noAnswer, "Karşı taraf yanıt vermedi", "No answer", "Keine Antwort") \
    X(busy, "Hat meşgul", "Line busy", "Besetzt") \
    X(callCancelled, "Arama iptal edildi", "Call cancelled", "Anruf abgebrochen") \
    X(serverCouldNotRoute, "Sunucu aramayı yönlendiremedi", "The server could not route the call", "Der Server konnte den Anruf nicht vermitteln") \
    X(callFailed, "Arama başarısız", "Call failed", "Anruf fehlgeschlagen") \
    X(answerBadRequest, "Karşı taraf isteği anlamadı", "The other side did not understand the request", "Die Gegenseite hat die Anfrage nicht verstanden") \
    X(answerPaymentRequired, "Arama için ödeme gerekiyor", "The call needs payment", "Der Anruf erfordert eine Zahlung") \
    X(answerProxyAuthentication, "Sunucu kimlik bilgilerini kabul etmedi", "The server did not accept the credentials", "Der Server hat die Anmeldedaten nicht angenommen") \
    X(answerGone, "Numara artık kullanılmıyor", "The number is no longer in use", "Die Nummer ist nicht mehr vergeben") \
    X(answerTemporarilyUnavailable, "Karşı taraf şu anda ulaşılamıyor", "The other side cannot be reached right now", "Der Teilnehmer ist gerade nicht erreichbar") \
    X(answerNoSuchCall, "Karşı taraf bu görüşmeyi tanımıyor", "The other side does not know this call", "Die Gegenseite kennt diesen Anruf nicht") \
    X(answerAddressIncomplete, "Numara eksik", "The number is incomplete", "Die Nummer ist unvollständig") \
    X(answerNoCommonAudio, "Karşı taraf görüşmenin ses ayarlarını kabul etmedi (kodek veya şifreleme)", "The other side did not accept the call's audio settings (codecs or encryption)", "Die Gegenseite hat die Audioeinstellungen nicht angenommen (Codecs oder Verschlüsselung)") \
    X(answerServerError, "Sunucuda bir hata oluştu", "The server ran into an error", "Auf dem Server ist ein Fehler aufgetreten") \
    X(answerBadGateway, "Bir ağ geçidi aramayı iletemedi", "A gateway could not pass the call on", "Ein Gateway konnte den Anruf nicht weitergeben") \
    X(answerServerTimeout, "Sunucu zamanında yanıt alamadı", "The server got no answer in time", "Der Server hat nicht rechtzeitig Antwort erhalten") \
    X(answerBusyEverywhere, "Karşı taraf her yerde meşgul", "Busy on every phone", "Auf allen Telefonen besetzt") \
    X(answerDeclined, "Karşı taraf aramayı reddetti", "The call was declined", "Der Anruf wurde abgelehnt") \
    X(answerDoesNotExistAnywhere, "Numara hiçbir yerde yok", "The number does not exist anywhere", "Die Nummer existiert nirgends") \
    X(answerNotAcceptable, "Karşı taraf aramayı bu haliyle kabul etmedi", "The other side cannot take the call as offered", "Die Gegenseite kann den Anruf so nicht annehmen") \
    X(audioDeviceFailed, "Ses cihazı ayarlanamadı (kod: %1). Cihaz çıkarılmış olabilir.", "The audio device could not be set (code %1). It may have been unplugged.", "Das Audiogerät konnte nicht eingestellt werden (Code %1). Es wurde vielleicht entfernt.") \
    X(audioDeviceNoMicrophone, "Ses cihazı ayarlanamadı: seçilen mikrofon yok (kod: %1). Cihaz çıkarılmış olabilir.", "The audio device could not be set: the chosen microphone is not there (code %1). It may have been unplugged.", "Das Audiogerät konnte nicht eingestellt werden: Das gewählte Mikrofon fehlt (Code %1). Es wurde vielleicht entfernt.") \
    X(audioDeviceNoSpeaker, "Ses cihazı ayarlanamadı: seçilen hoparlör yok (kod: %1). Cihaz çıkarılmış olabilir.", "The audio device could not be set: the chosen speaker is not there (code %1). It may have been unplugged.", "Das Audiogerät konnte nicht eingestellt werden: Der gewählte Lautsprecher fehlt (Code %1). Er wurde vielleicht entfernt.") \
    X(audioDeviceNoDefault, "Ses cihazı ayarlanamadı: sistemin varsayılan cihazı yok (kod: %1).", "The audio device could not be set: the system has no default device (code %1).", "Das Audiogerät konnte nicht eingestellt werden: Das System hat kein Standardgerät (Code %1).") \
    X(recordingFolderUnwritable, "Kayıt klasörüne yazılamadı: %1", "Could not write to the recordings folder: %1", "In den Aufnahmeordner konnte nicht geschrieben werden: %1") \
    X(fileNotCreated, "Dosya oluşturulamadı", "The file could not be created", "Die Datei konnte nicht angelegt werden") \
    X(folderNotReachable, "Kayıt klasörüne erişilemedi", "The recordings folder could not be reached", "Der Aufnahmeordner ist nicht erreichbar") \
    X(folderNotWritable, "Kayıt klasörüne yazma izni yok", "No permission to write to the recordings folder", "Keine Schreibberechtigung für den Aufnahmeordner") \
    X(diskFull, "Diskte yeterli alan yok", "Not enough space on the disk", "Nicht genug Speicherplatz auf dem Datenträger") \
    X(fileNotWritten, "Dosya yazılamadı (Windows hatası %1)", "The file could not be written (Windows error %1)", "Die Datei konnte nicht geschrieben werden (Windows-Fehler %1)") \
    X(alreadyRecording, "Zaten kayıt sürüyor", "Already recording", "Die Aufnahme läuft bereits") \
    X(recordingNeedsConnectedCall, "Görüşme bağlanmadan kayıt başlatılamaz", "Recording cannot start before the call is connected", "Die Aufnahme kann erst beginnen, wenn der Anruf verbunden ist") \
    X(recordingPathUnusable, "Kayıt klasörünün yolu kullanılamıyor:\n%1", "The path of the recordings folder cannot be used:\n%1", "Der Pfad des Aufnahmeordners ist nicht verwendbar:\n%1") \
    X(recordingStartFailed, "Kayıt başlatılamadı (kod: %1)", "Recording could not be started (code %1)", "Die Aufnahme konnte nicht gestartet werden (Code %1)") \
    X(recordingNoFile, "Kayıt başlatılamadı: görüşme kayıt dosyası olmadan kuruldu (kod: %1)", "Recording could not be started: the call was set up without a recording file (code %1)", "Die Aufnahme konnte nicht gestartet werden: Der Anruf wurde ohne Aufnahmedatei aufgebaut (Code %1)") \
    X(historyOpenFailed, "Çağrı geçmişi açılamadı: %1", "The call history could not be opened: %1", "Der Anrufverlauf konnte nicht geöffnet werden: %1") \
    X(phoneBookWriteFailed, "Rehber kaydedilemedi: %1", "The contacts could not be saved: %1", "Die Kontakte konnten nicht gespeichert werden: %1") \
    X(historyKeptAside, "Çağrı geçmişi dosyası bozuk. İçine bir şey yazılmadan önce olduğu gibi kopyalandı: %1", "The call history file is damaged. It was copied as it was before anything was written into it: %1", "Die Datei des Anrufverlaufs ist beschädigt. Sie wurde unverändert kopiert, bevor etwas hineingeschrieben wurde: %1") \
    X(accountsKeptAside, "Kayıtlı hatlar okunamadı. Oldukları gibi \"%1\" anahtarı altında saklanıyorlar: %2", "The stored lines could not be read. They are kept as they were under the key \"%1\" in %2", "Die gespeicherten Leitungen waren nicht lesbar. Sie liegen unverändert unter dem Schlüssel \"%1\" in %2") \
    X(forwardTargetInvalid, "Yönlendirme hedefi bir numara ya da SIP adresi olmalı: %1", "The forwarding target must be a number or a SIP address: %1", "Das Weiterleitungsziel muss eine Nummer oder eine SIP-Adresse sein: %1") \
    X(forwardTargetOwnLine, "Hat kendi adresine yönlendirilemez: %1", "A line cannot forward calls to its own address: %1", "Eine Leitung kann Anrufe nicht an ihre eigene Adresse weiterleiten: %1") \
    X(forwardDelayOutOfRange, "Yanıtsız yönlendirme öncesi süre %1 ile %2 saniye arasında olmalı", "The wait before forwarding an unanswered call must be between %1 and %2 seconds", "Die Wartezeit vor dem Weiterleiten eines unbeantworteten Anrufs muss zwischen %1 und %2 Sekunden liegen") \
    X(historyForwardedTo, "Yönlendirildi: %1", "Forwarded to %1", "Weitergeleitet an %1") \
    X(historyDoNotDisturb, "Rahatsız etmeyin açıkken geldi", "Came in during do not disturb", "Kam während „Nicht stören“") \
    X(settingNotSaved, "Ayar kaydedilemedi (disk dolu ya da yazmaya kapalı olabilir), kayıtlı hâliyle kaldı: %1", "The setting could not be saved (the disk may be full or read-only) and stays as stored: %1", "Die Einstellung konnte nicht gespeichert werden (der Datenträger ist vielleicht voll oder schreibgeschützt) und bleibt wie gespeichert: %1") \
    X(importSkippedControl, "%1 satır atlandı: ad, numara ya da notta denetim karakteri var", "%1 lines skipped: a control character in the name, number or note", "%1 Zeilen übersprungen: ein Steuerzeichen in Name, Nummer oder Notiz") \
    X(importSkippedTooLong, "%1 satır atlandı: ad %2, numara %3, not %4 karakterden uzun olamaz", "%1 lines skipped: a name may have at most %2 characters, a number %3, a note %4", "%1 Zeilen übersprungen: ein Name darf höchstens %2 Zeichen haben, eine Nummer %3, eine Notiz %4") \
    X(phoneBookNotOpen, "Rehber kaydedilemedi: veritabanı açık değil", "The contacts could not be saved: the database is not open", "Die Kontakte konnten nicht gespeichert werden: Die Datenbank ist nicht geöffnet") \
    X(trayShowWindow, "Pencereyi göster", "Show window", "Fenster anzeigen") \
    X(trayQuit, "Çıkış", "Quit", "Beenden") \
    X(callEndedTitle, "Arama sonlandı", "Call ended", "Anruf beendet") \
    X(callEndedBody, "Görüşme bitti", "The call is over", "Das Gespräch ist vorbei")
// clang-format on
