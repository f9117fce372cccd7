<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vendor Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiler version: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy Server Settings</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation>The proxy server needs a password</translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Adresse:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Kein Schlüsselbund verfügbar: das Kennwort wird nicht gespeichert und gilt nur bis zum Programmende.</source>
        <translation>No keyring available: the password is not stored and is kept only until the program ends.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>manual</source>
        <translation>PDF Manuals/EN -</translation>
    </message>
</context>
<context>
    <name>SupportDialog</name>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;br&gt;or by Phone: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;%4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %1 %5&lt;br&gt;Version: %6, build %7 %8&lt;br&gt;Profiler version: %9&lt;br&gt;OS Version: %10</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Nach Updates suchen...</source>
        <translation>Search for Updates...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation>Searching for updates...</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Search for updates automatically</translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Use a proxy server</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %4&lt;br&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download version %1 now&amp;hellip;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rErrParse</source>
        <translation>The update service sent an answer that could not be read.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>The update service did not answer in time.</translation>
    </message>
    <message>
        <source>rErrNoService</source>
        <translation>No update service is configured.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>The update service could not be reached.</translation>
    </message>
</context>
<context>
    <name>kvlrFramework</name>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
