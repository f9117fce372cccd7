<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TranslatorProbe</name>
    <message>
        <source>a</source>
        <translation>framework en</translation>
    </message>
</context>
</TS>
