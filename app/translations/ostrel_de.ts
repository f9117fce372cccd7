<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ox_Application</name>
    <message>
        <source>Preferences...</source>
        <comment>Menu entry</comment>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Quit</source>
        <comment>Menu entry</comment>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Help</source>
        <comment>Menu entry</comment>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Search for Updates...</source>
        <comment>Menu entry</comment>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>Support...</source>
        <comment>Menu entry</comment>
        <translation>Support...</translation>
    </message>
    <message>
        <source>Show Intro</source>
        <comment>Menu entry</comment>
        <translation>Einführung zeigen</translation>
    </message>
    <message>
        <source>About Korvelmark OstrelRAW</source>
        <comment>Menu entry</comment>
        <translation>Über Korvelmark OstrelRAW</translation>
    </message>
</context>
<context>
    <name>ox_PreferencesDialog</name>
    <message>
        <source>Preferences Dialog</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>∆E in Color Patches: green until</source>
        <translation>∆E in Farbfeldern: grün bis</translation>
    </message>
    <message>
        <source>∆E in Color Patches: red starting from</source>
        <translation>∆E in Farbfeldern: rot ab</translation>
    </message>
    <message>
        <source>∆E in Neutral Patches: red starting from</source>
        <translation>∆E in Graufeldern: rot ab</translation>
    </message>
    <message>
        <source>Lightness in Neutral Patches: red starting from</source>
        <translation>Helligkeit in Graufeldern: rot ab</translation>
    </message>
    <message>
        <source>Chroma in Neutral Patches: red starting from</source>
        <translation>Buntheit in Graufeldern: rot ab</translation>
    </message>
    <message>
        <source>Overall ∆E Average: red starting from</source>
        <translation>Mittleres ∆E gesamt: rot ab</translation>
    </message>
    <message>
        <source>Picker Area</source>
        <translation>Messbereich der Pipette</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>english</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>german</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>french</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>chinese</source>
        <translation>Chinesisch</translation>
    </message>
    <message>
        <source>GERMAN: Die Spracheinstellungen werden beim nächsten Programmstart übernommen.</source>
        <translation>Die Spracheinstellungen werden beim nächsten Programmstart übernommen.</translation>
    </message>
    <message>
        <source>FRENCH: The changed language will take effect after the next start of the program.</source>
        <translation>La langue choisie sera appliquée au prochain démarrage du programme.</translation>
    </message>
    <message>
        <source>ITALIAN: The changed language will take effect after the next start of the program.</source>
        <translation>La lingua scelta sarà applicata al prossimo avvio del programma.</translation>
    </message>
    <message>
        <source>SPANISH: The changed language will take effect after the next start of the program.</source>
        <translation>El idioma elegido se aplicará en el próximo inicio del programa.</translation>
    </message>
    <message>
        <source>JAPANESE: The changed language will take effect after the next start of the program.</source>
        <translation>変更した言語は、次回プログラムを起動したときに有効になります。</translation>
    </message>
    <message>
        <source>RUSSIAN: The changed language will take effect after the next start of the program.</source>
        <translation>Выбранный язык вступит в силу при следующем запуске программы.</translation>
    </message>
    <message>
        <source>CHINESE: The changed language will take effect after the next start of the program.</source>
        <translation>更改的语言将在下次启动程序时生效。</translation>
    </message>
    <message>
        <source>ENGLISH: The changed language will take effect after the next start of the program.</source>
        <translation>The changed language will take effect after the next start of the program.</translation>
    </message>
</context>
<context>
    <name>kvlrFramework</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Profile engine %1</source>
        <translation>Profil-Engine %1</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>Please include these lines in your request:</source>
        <translation>Bitte geben Sie diese Zeilen in Ihrer Anfrage an:</translation>
    </message>
    <message>
        <source>%1 %2
Profile engine %3
Qt %4
%5</source>
        <translation>%1 %2
Profil-Engine %3
Qt %4
%5</translation>
    </message>
    <message>
        <source>Search for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>No update service is configured for this copy of %1.</source>
        <translation>Für diese Kopie von %1 ist kein Update-Dienst eingerichtet.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>OstrelRAW Manual</source>
        <translation>OstrelRAW-Handbuch</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Search for Updates...</source>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>Support...</source>
        <translation>Support...</translation>
    </message>
    <message>
        <source>Show Intro</source>
        <translation>Einführung zeigen</translation>
    </message>
    <message>
        <source>About Korvelmark OstrelRAW</source>
        <translation>Über Korvelmark OstrelRAW</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Welcome to OstrelRAW</source>
        <translation>Willkommen bei OstrelRAW</translation>
    </message>
    <message>
        <source>Photograph a colour chart under the light you want to profile, drop the raw shot on a job, and OstrelRAW builds a DNG camera profile or an ICC profile with its quality check.</source>
        <translation>Fotografieren Sie eine Farbtafel unter dem Licht, für das Sie ein Profil brauchen, legen Sie die Raw-Aufnahme auf einen Job, und OstrelRAW erstellt ein DNG-Kameraprofil oder ein ICC-Profil mit seiner Qualitätsprüfung.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Jobs</source>
        <translation>Jobs</translation>
    </message>
    <message>
        <source>No jobs yet.</source>
        <translation>Noch keine Jobs.</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>1 target</source>
        <translation>1 Target</translation>
    </message>
    <message>
        <source>%1 targets</source>
        <translation>%1 Targets</translation>
    </message>
</context>
</TS>
