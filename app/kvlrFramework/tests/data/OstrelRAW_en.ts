<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TranslatorProbe</name>
    <message>
        <source>c</source>
        <translation>product en</translation>
    </message>
    <message>
        <source>d</source>
        <translation>product en</translation>
    </message>
</context>
</TS>
