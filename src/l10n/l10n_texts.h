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
    X(exportContacts, "Rehberi dışa aktar", "Export contacts", "Kontakte exportieren") \
    X(exportDone, "Rehber dışa aktarıldı", "Contacts exported", "Kontakte exportiert") \
    X(funnelBody, "Merindo ile tarayıcı üzerinden, sıfır kurulumla bulut çağrı merkezi: dialer, kampanya, raporlama ve KVKK dostu AI.", "Merindo: a zero-install, browser-based cloud call center — dialer, campaigns, reporting and privacy-friendly AI.", "Merindo: ein browserbasiertes Cloud-Callcenter ohne Installation — Dialer, Kampagnen, Berichte und datenschutzfreundliche KI.") \
    X(funnelTitle, "Ekibinizle çağrı merkezi mi kuruyorsunuz?", "Building a call center with your team?", "Bauen Sie ein Callcenter mit Ihrem Team auf?") \
    X(general, "Genel", "General", "Allgemein") \
    X(hidePassword, "Şifreyi gizle", "Hide password", "Passwort verbergen") \
    X(handOver, "Devret", "Hand over", "Übergeben") \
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
    X(keyringLocked, "Anahtarlık kilitli: hat şifreleri okunamadı. Kilidini açıp Torvi'yi yeniden başlatın.", "The keyring is locked: line passwords could not be read. Unlock it and restart Torvi.", "Der Schlüsselbund ist gesperrt: Die Passwörter der Leitungen konnten nicht gelesen werden. Entsperren Sie ihn und starten Sie Torvi neu.") \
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
    X(noAccountsYet, "Henüz hesap yok. Arama yapabilmek için bir SIP hesabı ekleyin.", "Henüz hesap yok. Arama yapabilmek için bir SIP hesabı ekleyin.", "Henüz hesap yok. Arama yapabilmek için bir SIP hesabı ekleyin.") \
    X(noContacts, "Rehberde henüz kimse yok.", "No contacts yet.", "Noch keine Kontakte.") \
    X(noHistory, "Henüz arama kaydı yok.", "No call records yet.", "Noch keine Anrufe verzeichnet.") \
    X(notAnswered, "Yanıtlanmadı", "Not answered", "Nicht angenommen") \
    X(notConnected, "Bağlı değil", "Not connected", "Nicht verbunden") \
    X(note, "Not (isteğe bağlı)", "Note (optional)", "Notiz (optional)") \
    X(numberFieldRequired, "Numara *", "Number *", "Nummer *") \
    X(numberRequired, "Numara gerekli", "Number is required", "Nummer ist erforderlich") \
    X(oneLineOn, "Aramalar yalnızca seçili hattan gelir", "Calls arrive only on the selected line", "Anrufe kommen nur auf der ausgewählten Leitung an") \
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
// clang-format on
