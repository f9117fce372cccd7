<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>TranslatorProbe</name>
    <message>
        <source>d</source>
        <translation>custom de</translation>
    </message>
</context>
</TS>
