<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Vendor Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation>Profiler-Version: </translation>
    </message>
    <message>
        <source>, build </source>
        <translation>, Build </translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy-Server-Konfiguration</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adresse:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kein Schlüsselbund verfügbar: das Kennwort wird nicht gespeichert und gilt nur bis zum Programmende.</source>
        <translation>Kein Schlüsselbund verfügbar: das Kennwort wird nicht gespeichert und gilt nur bis zum Programmende.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>manual</source>
        <translation>PDF Manuals/DE -</translation>
    </message>
</context>
<context>
    <name>SupportDialog</name>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>&lt;br&gt;or by Phone: %1</source>
        <translation>&lt;br&gt;oder per Telefon: %1</translation>
    </message>
    <message>
        <source>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;%4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %1 %5&lt;br&gt;Version: %6, build %7 %8&lt;br&gt;Profiler version: %9&lt;br&gt;OS Version: %10</source>
        <translation>Für Support-Anfragen wenden Sie sich bitte an %1&lt;br&gt;&lt;br&gt;per E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;%4&lt;br&gt;&lt;br&gt;mit den folgenden Angaben:&lt;br&gt;Produkt: %1 %5&lt;br&gt;Version: %6, Build %7 %8&lt;br&gt;Profiler-Version: %9&lt;br&gt;Betriebssystem: %10</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Nach Updates suchen...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Proxy-Server-Konfiguration</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %4&lt;br&gt;</source>
        <translation>Eine neuere Version von %1 %2&lt;br&gt;ist verfügbar:&lt;br&gt;Installierte Version: %3&lt;br&gt;&lt;b&gt;Neueste Version: %4&lt;br&gt;</translation>
    </message>
    <message>
        <source>Download version %1 now&amp;hellip;</source>
        <translation>Version %1 jetzt laden&amp;hellip;</translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation>%1 %2 ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>rErrParse</source>
        <translation>Die Antwort des Update-Dienstes konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>Der Update-Dienst hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>rErrNoService</source>
        <translation>Es ist kein Update-Dienst eingerichtet.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>Der Update-Dienst ist nicht erreichbar.</translation>
    </message>
</context>
<context>
    <name>kvlrFramework</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
</TS>
