<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>TranslatorProbe</name>
    <message>
        <source>a</source>
        <translation>framework de</translation>
    </message>
    <message>
        <source>b</source>
        <translation>framework de</translation>
    </message>
    <message>
        <source>c</source>
        <translation>framework de</translation>
    </message>
    <message>
        <source>d</source>
        <translation>framework de</translation>
    </message>
</context>
</TS>
