<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlertDeleteJob</name>
    <message>
        <source>DELETE JOB</source>
        <translation>JOB LÖSCHEN</translation>
    </message>
    <message>
        <source>If you delete this Job all settings and information will be lost. Are you sure ?</source>
        <translation>Wenn Sie diesen Job löschen, gehen alle Einstellungen und Angaben verloren. Sind Sie sicher?</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>LÖSCHEN</translation>
    </message>
</context>
<context>
    <name>AlertDeleteSet</name>
    <message>
        <source>DELETE SET</source>
        <translation>SET LÖSCHEN</translation>
    </message>
    <message>
        <source>If you delete this Set all settings and information will be lost. Are you sure ?</source>
        <translation>Wenn Sie dieses Set löschen, gehen alle Einstellungen und Angaben verloren. Sind Sie sicher?</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>LÖSCHEN</translation>
    </message>
</context>
<context>
    <name>AlertDuplicateJob</name>
    <message>
        <source>TYPE NEW JOBNAME</source>
        <translation>NEUEN JOBNAMEN EINGEBEN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
</context>
<context>
    <name>AlertDuplicateSet</name>
    <message>
        <source>TYPE NEW SET NAME</source>
        <translation>NEUEN SET-NAMEN EINGEBEN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
</context>
<context>
    <name>AlertGeneric</name>
    <message>
        <source>MESSAGE</source>
        <translation>MELDUNG</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AlertJobCompleted</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AlertMultiTarget</name>
    <message>
        <source>ATTENTION</source>
        <translation>ACHTUNG</translation>
    </message>
    <message>
        <source>If you select more than one Target your current Job will be a Multitargeting Job</source>
        <translation>Wenn Sie mehr als ein Target wählen, wird Ihr aktueller Job ein Job mit mehreren Targets.</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation>WEITER</translation>
    </message>
</context>
<context>
    <name>AlertNameField</name>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
</context>
<context>
    <name>AlertOKCancel</name>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>TITLE</source>
        <translation>TITEL</translation>
    </message>
    <message>
        <source>MESSAGE</source>
        <translation>MELDUNG</translation>
    </message>
</context>
<context>
    <name>AlertPath</name>
    <message>
        <source>NOT OPENED</source>
        <translation>NICHT GEÖFFNET</translation>
    </message>
    <message>
        <source>No program on this computer opened it. Select the path, copy it and open it yourself:</source>
        <translation>Kein Programm auf diesem Rechner hat es geöffnet. Markieren und kopieren Sie den Pfad und öffnen Sie es selbst:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AlertSaveJob</name>
    <message>
        <source>TYPE JOBNAME TO SAVE</source>
        <translation>JOBNAMEN ZUM SPEICHERN EINGEBEN</translation>
    </message>
    <message>
        <source>Save Job</source>
        <translation>Job speichern</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
    <message>
        <source>START PROFILING</source>
        <translation>PROFILIERUNG STARTEN</translation>
    </message>
    <message>
        <source>ADD NEW JOB</source>
        <translation>NEUEN JOB ANLEGEN</translation>
    </message>
</context>
<context>
    <name>AlertSaveSet</name>
    <message>
        <source>TYPE SET NAME TO SAVE</source>
        <translation>SET-NAMEN ZUM SPEICHERN EINGEBEN</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
</context>
<context>
    <name>BottomBar</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>NEW</source>
        <translation>NEU</translation>
    </message>
    <message>
        <source>New Job</source>
        <translation>Neuer Job</translation>
    </message>
</context>
<context>
    <name>BottomBarClose</name>
    <message>
        <source>CLOSE</source>
        <translation>SCHLIESSEN</translation>
    </message>
</context>
<context>
    <name>BottomBarExpertMode</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>SAVE JOB</source>
        <translation>JOB SPEICHERN</translation>
    </message>
</context>
<context>
    <name>BottomBarFurther</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
</context>
<context>
    <name>BottomBarTarget</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>EXPERT MODE</source>
        <translation>EXPERTENMODUS</translation>
    </message>
    <message>
        <source>SAVE JOB</source>
        <translation>JOB SPEICHERN</translation>
    </message>
</context>
<context>
    <name>BottomIntro1</name>
    <message>
        <source>OPEN PDF MANUAL</source>
        <translation>PDF-HANDBUCH ÖFFNEN</translation>
    </message>
    <message>
        <source>Skip and start profiling</source>
        <translation>Überspringen und Profilierung starten</translation>
    </message>
</context>
<context>
    <name>BottomIntroPage</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Don&apos;t show intro again</source>
        <translation>Einführung nicht mehr zeigen</translation>
    </message>
    <message>
        <source>Start profiling</source>
        <translation>Profilierung starten</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>CppImageWidget</name>
    <message>
        <source>Error loading Job</source>
        <translation>Fehler beim Laden des Jobs</translation>
    </message>
    <message>
        <source>Error, either targetdefinition or reference data are malformed</source>
        <translation>Fehler: Die Target-Beschreibung oder die Referenzdaten sind fehlerhaft.</translation>
    </message>
    <message>
        <source>The chart &quot;%1&quot; of the job &quot;%2&quot; cannot be used: its %3 rows and %4 columns do not make its %5 patches. Choose the chart again for the job, or mend its template.</source>
        <translation>Das Target „%1“ des Jobs „%2“ ist nicht verwendbar: Seine %3 Zeilen und %4 Spalten ergeben nicht seine %5 Felder. Wählen Sie das Target für den Job neu aus oder reparieren Sie seine Vorlage.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be found: it was moved or deleted.</source>
        <translation>„%1“ ist nicht zu finden: Die Datei wurde verschoben oder gelöscht.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: you may not have the right to read it.</source>
        <translation>„%1“ lässt sich nicht öffnen: Ihnen fehlt vielleicht das Leserecht.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file (it is a folder, a named pipe or a device), so it is no shot. Drop the shot file itself.</source>
        <translation>„%1“ ist keine gewöhnliche Datei (sondern ein Ordner, eine benannte Pipe oder ein Gerät) und damit keine Aufnahme. Legen Sie die Aufnahmedatei selbst ab.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is far too large for a shot (more than 4 GB). Drop the chart shot as it came from the camera.</source>
        <translation>„%1“ ist viel zu groß für eine Aufnahme (mehr als 4 GB). Legen Sie die Chartaufnahme so ab, wie sie aus der Kamera kam.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is empty (0 bytes). Copy the shot from the camera&apos;s card again.</source>
        <translation>„%1“ ist leer (0 Byte). Kopieren Sie die Aufnahme erneut von der Speicherkarte der Kamera.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be read as a camera raw shot: the file is damaged or cut short, or it is no raw file. Copy the shot from the camera&apos;s card again.</source>
        <translation>„%1“ lässt sich nicht als Raw-Aufnahme lesen: Die Datei ist beschädigt oder unvollständig, oder sie ist keine Raw-Datei. Kopieren Sie die Aufnahme erneut von der Speicherkarte der Kamera.</translation>
    </message>
    <message>
        <source>Shot Not Loaded</source>
        <translation>Aufnahme nicht geladen</translation>
    </message>
    <message>
        <source>10%/median/90% ΔE:</source>
        <translation>10%/Median/90% ΔE:</translation>
    </message>
    <message>
        <source>Metamorfoze Quality Criteria Passed</source>
        <translation>Metamorfoze-Qualitätskriterien erfüllt</translation>
    </message>
    <message>
        <source>Metamorfoze Quality Criteria Failed</source>
        <translation>Metamorfoze-Qualitätskriterien nicht erfüllt</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No Reference Data in job!</source>
        <translation>Der Job hat keine Referenzdaten!</translation>
    </message>
    <message>
        <source>Could not read the Capture One TIFF!</source>
        <translation>Das TIFF aus Capture One ließ sich nicht lesen!</translation>
    </message>
    <message>
        <source>File is not a Capture One TIFF!</source>
        <translation>Die Datei ist kein TIFF aus Capture One!</translation>
    </message>
    <message>
        <source>File is from wrong camera!</source>
        <translation>Die Datei stammt von einer anderen Kamera!</translation>
    </message>
    <message>
        <source>File has wrong aspect ratio!</source>
        <translation>Die Datei hat ein falsches Seitenverhältnis!</translation>
    </message>
    <message>
        <source>The file cannot be read as a TIFF image: it is damaged or cut short. Export the TIFF from Capture One again.</source>
        <translation>Die Datei lässt sich nicht als TIFF-Bild lesen: Sie ist beschädigt oder unvollständig. Exportieren Sie das TIFF erneut aus Capture One.</translation>
    </message>
    <message>
        <source>The TIFF&apos;s camera data name another camera than the chart shot&apos;s (%1), or none at all. Develop this chart shot in Capture One and export it as TIFF with its camera data (EXIF).</source>
        <translation>Die Kameradaten des TIFF nennen eine andere Kamera als die der Aufnahme der Farbtafel (%1) oder gar keine. Entwickeln Sie diese Aufnahme in Capture One und exportieren Sie sie als TIFF mit ihren Kameradaten (EXIF).</translation>
    </message>
    <message>
        <source>The TIFF&apos;s width and height do not match the chart shot&apos;s. Export the chart shot from Capture One uncropped.</source>
        <translation>Breite und Höhe des TIFF passen nicht zur Aufnahme der Farbtafel. Exportieren Sie die Aufnahme unbeschnitten aus Capture One.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>Failed to write intermediate files</source>
        <translation>Zwischendateien nicht geschrieben</translation>
    </message>
    <message>
        <source>Failed to write files for profile &apos;%1&apos;.</source>
        <translation>Die Dateien für das Profil &apos;%1&apos; ließen sich nicht schreiben.</translation>
    </message>
    <message>
        <source>Bad pixel data</source>
        <translation>Fehlerhafte Pixeldaten</translation>
    </message>
    <message>
        <source>Bad pixel data for profile &apos;%1&apos;, did you position the grid correctly?</source>
        <translation>Fehlerhafte Pixeldaten für das Profil &apos;%1&apos;. Liegt das Raster richtig?</translation>
    </message>
    <message>
        <source>Empty target</source>
        <translation>Leeres Target</translation>
    </message>
    <message>
        <source>Target contains no samples for profile &apos;%1&apos;.</source>
        <translation>Das Target enthält keine Messfelder für das Profil &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Cannot find destination directory</source>
        <translation>Zielordner nicht gefunden</translation>
    </message>
    <message>
        <source>No directory &apos;%1&apos; found.</source>
        <translation>Der Ordner &apos;%1&apos; wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Profiling in progress</source>
        <translation>Profilierung läuft</translation>
    </message>
    <message>
        <source>A profile is being created already. Please wait until it is done.</source>
        <translation>Es wird bereits ein Profil erstellt. Bitte warten Sie, bis es fertig ist.</translation>
    </message>
    <message>
        <source>Invalid profile name</source>
        <translation>Ungültiger Profilname</translation>
    </message>
    <message>
        <source>The profile name &apos;%1&apos; cannot be used as a file name.</source>
        <translation>Der Profilname &apos;%1&apos; taugt nicht als Dateiname.</translation>
    </message>
    <message>
        <source>Profiling not started</source>
        <translation>Profilierung nicht gestartet</translation>
    </message>
    <message>
        <source>Temperature &apos;%1&apos; requires a single chart, shot once in daylight (D65) and once under tungsten light (Std. Illuminant A), and this job has more charts or shots. Choose one chart for the job in Manage Jobs, or the temperature &apos;%2&apos;.</source>
        <translation>Temperatur &apos;%1&apos; braucht eine einzige Farbtafel, einmal bei Tageslicht (D65) und einmal bei Kunstlicht (Normlicht A) aufgenommen, und dieser Job hat mehr Farbtafeln oder Aufnahmen. Wählen Sie unter „Jobs verwalten“ eine Farbtafel für den Job oder die Temperatur &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>The profile computation for &apos;%1&apos; could not be started.</source>
        <translation>Die Berechnung des Profils &apos;%1&apos; ließ sich nicht starten.</translation>
    </message>
    <message>
        <source>Profile not written</source>
        <translation>Profil nicht geschrieben</translation>
    </message>
    <message>
        <source>The profile &quot;%1&quot; was not written. %2</source>
        <translation>Das Profil „%1“ wurde nicht geschrieben. %2</translation>
    </message>
    <message>
        <source>Shot changed</source>
        <translation>Aufnahme geändert</translation>
    </message>
    <message>
        <source>No profile was made: the shot &quot;%1&quot; was changed or replaced after it was opened, so the grid stands on a picture that is no longer in that file. Open the shot again; its chart is then found anew.</source>
        <translation>Es wurde kein Profil erstellt: Die Aufnahme „%1“ wurde nach dem Öffnen geändert oder ersetzt, das Raster liegt also auf einem Bild, das nicht mehr in dieser Datei steht. Öffnen Sie die Aufnahme erneut; die Farbtafel wird dann neu gesucht.</translation>
    </message>
    <message>
        <source>Aborted by user</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Profile creation aborted by user</source>
        <translation>Die Profilerstellung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Poor profile</source>
        <translation>Schwaches Profil</translation>
    </message>
    <message>
        <source>The profile &apos;%1&apos; was written, but it is poor: its colours miss the chart&apos;s by a mean ΔE of %2, above %3 in the preferences (&quot;%4&quot;). Check that the grid sits on the chart&apos;s patches and that the reference is the chart&apos;s, then start profiling again.</source>
        <translation>Das Profil &apos;%1&apos; wurde geschrieben, ist aber schwach: Seine Farben weichen von denen der Farbtafel im Mittel um ΔE %2 ab, mehr als %3 in den Einstellungen („%4“). Prüfen Sie, ob das Raster auf den Feldern der Farbtafel liegt und die Referenz zur Farbtafel gehört, und starten Sie die Profilierung erneut.</translation>
    </message>
    <message>
        <source>The profile &apos;%1&apos; was written, but it is poor: it renders the neutral patch %2 with a ΔE of %3 from its reference, above %4 in the preferences (&quot;%5&quot;), so it tints greys. Check that the grid sits on the chart&apos;s patches, then start profiling again.</source>
        <translation>Das Profil &apos;%1&apos; wurde geschrieben, ist aber schwach: Es gibt das neutrale Feld %2 mit ΔE %3 gegenüber seiner Referenz wieder, mehr als %4 in den Einstellungen („%5“), und färbt so Grautöne ein. Prüfen Sie, ob das Raster auf den Feldern der Farbtafel liegt, und starten Sie die Profilierung erneut.</translation>
    </message>
    <message>
        <source>Your ICC camera profile for Capture One is ready.</source>
        <translation>Ihr ICC-Kameraprofil für Capture One ist fertig.</translation>
    </message>
    <message>
        <source>Your ICC input profile is ready.</source>
        <translation>Ihr ICC-Eingabeprofil ist fertig.</translation>
    </message>
    <message>
        <source>Written to %1</source>
        <translation>Gespeichert unter %1</translation>
    </message>
    <message>
        <source>SUCCESS!</source>
        <translation>GESCHAFFT!</translation>
    </message>
    <message>
        <source>Enjoy your Digital Camera Profile in Adobe® ACR and Lightroom</source>
        <translation>Viel Freude mit Ihrem Kameraprofil in Adobe® ACR und Lightroom</translation>
    </message>
    <message>
        <source>Could not write profile &apos;%1&apos;</source>
        <translation>Das Profil &apos;%1&apos; ließ sich nicht schreiben</translation>
    </message>
    <message>
        <source>Could not write buffer &apos;%1&apos;</source>
        <translation>Der Puffer &apos;%1&apos; ließ sich nicht schreiben</translation>
    </message>
    <message>
        <source>Profile creation returned an error code %1</source>
        <translation>Die Profilerstellung meldete den Fehlercode %1</translation>
    </message>
    <message>
        <source>An error occurred</source>
        <translation>Ein Fehler ist aufgetreten</translation>
    </message>
    <message>
        <source>Report not written</source>
        <translation>Bericht nicht geschrieben</translation>
    </message>
    <message>
        <source>Could not write the report &apos;%1&apos;: %2 Please choose another folder.</source>
        <translation>Der Bericht &apos;%1&apos; ließ sich nicht schreiben: %2 Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>PDF Report File Name</source>
        <translation>Dateiname des PDF-Berichts</translation>
    </message>
    <message>
        <source>PDF Documents (*.pdf)</source>
        <translation>PDF-Dokumente (*.pdf)</translation>
    </message>
    <message>
        <source>The TIFF carries no film curve (transfer function): develop the shot in Capture One with ICC Profile &quot;Embed camera profile&quot; and Curve &quot;Linear Response&quot;.</source>
        <translation>Das TIFF enthält keine Filmkurve (Transferfunktion): Entwickeln Sie die Aufnahme in Capture One mit ICC Profile „Embed camera profile“ und Curve „Linear Response“.</translation>
    </message>
    <message>
        <source>Work Folder Is a Link</source>
        <translation>Arbeitsordner ist eine Verknüpfung</translation>
    </message>
    <message>
        <source>The work folder &quot;%1&quot; is a link to another place. The program works only in a folder of its own: remove the link and try again.</source>
        <translation>Der Arbeitsordner „%1“ ist eine Verknüpfung zu einem anderen Ort. Das Programm arbeitet nur in einem eigenen Ordner: Entfernen Sie die Verknüpfung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The work folder &quot;%1&quot; belongs to another user of this computer, so the files for profile &apos;%2&apos; cannot be written there. Have that folder removed by its owner or an administrator, then try again.</source>
        <translation>Der Arbeitsordner „%1“ gehört einem anderen Benutzer dieses Computers, daher können die Dateien für das Profil „%2“ dort nicht geschrieben werden. Lassen Sie den Ordner von seinem Besitzer oder einem Administrator entfernen und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The profile name &apos;%1&apos; is too long to be a file name, so its files cannot be written. Shorten the profile name, then try again.</source>
        <translation>Der Profilname „%1“ ist zu lang für einen Dateinamen, daher können seine Dateien nicht geschrieben werden. Kürzen Sie den Profilnamen und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>The disk of the work folder &quot;%1&quot; is full, so the files for profile &apos;%2&apos; could not be written. Make room on that disk, then try again.</source>
        <translation>Der Datenträger des Arbeitsordners „%1“ ist voll, daher konnten die Dateien für das Profil „%2“ nicht geschrieben werden. Schaffen Sie Platz auf diesem Datenträger und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>While the profile was made, another file or a link was put at &quot;%1&quot;. It was kept as it is, and the new profile was written beside it as &quot;%2&quot;.</source>
        <translation>Während das Profil erstellt wurde, wurde unter „%1“ eine andere Datei oder eine Verknüpfung abgelegt. Sie blieb unverändert, und das neue Profil wurde daneben als „%2“ gespeichert.</translation>
    </message>
    <message>
        <source>Job too large for a DNG profile</source>
        <translation>Job zu groß für ein DNG-Profil</translation>
    </message>
    <message>
        <source>The job &quot;%1&quot; holds more chart data than a DNG camera profile can carry with it, so profiling was not started. Remove charts from the job or choose smaller reference files, then start profiling again.</source>
        <translation>Der Job „%1“ enthält mehr Chartdaten, als ein DNG-Kameraprofil mitführen kann, deshalb wurde die Profilierung nicht gestartet. Entfernen Sie Charts aus dem Job oder wählen Sie kleinere Referenzdateien, dann starten Sie die Profilierung erneut.</translation>
    </message>
</context>
<context>
    <name>ExpertModeBar</name>
    <message>
        <source>Type for new or load other set</source>
        <translation>Name eingeben oder Set laden</translation>
    </message>
    <message>
        <source>SET</source>
        <translation>SET</translation>
    </message>
</context>
<context>
    <name>ExpertModeToggle</name>
    <message>
        <source>All Profiles</source>
        <translation>Alle Profile</translation>
    </message>
    <message>
        <source>Digital Camera Profiles (RAW)</source>
        <translation>Kameraprofile (RAW)</translation>
    </message>
    <message>
        <source>Capture One Profiles</source>
        <translation>Capture One-Profile</translation>
    </message>
    <message>
        <source>ICC Profiles</source>
        <translation>ICC-Profile</translation>
    </message>
</context>
<context>
    <name>FilmCurveBottomBar</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
</context>
<context>
    <name>FilmCurveExtractionDrop</name>
    <message>
        <source>DRAG &amp; DROP</source>
        <translation>HIERHER ZIEHEN</translation>
    </message>
    <message>
        <source>or click to browse TIFF from Capture One</source>
        <translation>oder klicken und TIFF aus Capture One wählen</translation>
    </message>
    <message>
        <source>Please choose a file</source>
        <translation>Bitte wählen Sie eine Datei</translation>
    </message>
    <message>
        <source>Capture One TIFF files (*.tif *.tiff)</source>
        <translation>Capture One-TIFF-Dateien (*.tif *.tiff)</translation>
    </message>
</context>
<context>
    <name>FilmCurveMissing</name>
    <message>
        <source>Could not find a Film Curve!</source>
        <translation>Keine Filmkurve gefunden!</translation>
    </message>
    <message>
        <source>Please load the corresponding TIFF processed in Capture One with these settings:
ICC Profile: &apos;Embed camera profile&apos;
Curve: &apos;Linear Response&apos;</source>
        <translation>Bitte laden Sie das passende, in Capture One mit diesen Einstellungen entwickelte TIFF:
ICC Profile: &apos;Embed camera profile&apos;
Curve: &apos;Linear Response&apos;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FrontPage</name>
    <message>
        <source>NO JOBS - OPEN MANAGE YOUR JOBS TO CREATE ONE</source>
        <translation>KEINE JOBS – LEGEN SIE UNTER JOBS VERWALTEN EINEN AN</translation>
    </message>
    <message>
        <source>MANAGE YOUR JOBS</source>
        <translation>JOBS VERWALTEN</translation>
    </message>
</context>
<context>
    <name>GridBottomBar</name>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>PROFILE NAME</source>
        <translation>PROFILNAME</translation>
    </message>
    <message>
        <source>NEXT</source>
        <translation>WEITER</translation>
    </message>
    <message>
        <source>START PROFILING</source>
        <translation>PROFILIERUNG STARTEN</translation>
    </message>
    <message>
        <source>SAVE PROFILE</source>
        <translation>PROFIL SPEICHERN</translation>
    </message>
    <message>
        <source>A profile with the same name already exists!</source>
        <translation>Ein Profil mit diesem Namen gibt es bereits!</translation>
    </message>
    <message>
        <source>RENAME</source>
        <translation>UMBENENNEN</translation>
    </message>
    <message>
        <source>OVERWRITE</source>
        <translation>ÜBERSCHREIBEN</translation>
    </message>
</context>
<context>
    <name>GridPlacement</name>
    <message>
        <source>Save Profile</source>
        <translation>Profil speichern</translation>
    </message>
    <message>
        <source>Place the Grid</source>
        <translation>Raster platzieren</translation>
    </message>
    <message>
        <source>The patches under the grid do not match the chart&apos;s reference.</source>
        <translation>Die Felder unter dem Raster passen nicht zur Referenz der Farbtafel.</translation>
    </message>
    <message>
        <source>Check that the grid sits on the chart and that the reference file belongs to it.</source>
        <translation>Prüfen Sie, ob das Raster auf der Farbtafel liegt und die Referenzdatei zu ihr gehört.</translation>
    </message>
    <message>
        <source>No chart was found in this shot.</source>
        <translation>In dieser Aufnahme wurde keine Farbtafel gefunden.</translation>
    </message>
    <message>
        <source>Place the grid by hand: drag its corners onto the corner patches of the chart.</source>
        <translation>Platzieren Sie das Raster von Hand: Ziehen Sie seine Ecken auf die Eckfelder der Farbtafel.</translation>
    </message>
</context>
<context>
    <name>Intro1</name>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>to the brand new OstrelRAW</source>
        <translation>beim brandneuen OstrelRAW</translation>
    </message>
    <message>
        <source>the most accurate profiling software for</source>
        <translation>der genauesten Profilierungssoftware für</translation>
    </message>
    <message>
        <source>Digital Camera Profiles</source>
        <translation>Kameraprofile</translation>
    </message>
    <message>
        <source>Start tour</source>
        <translation>Rundgang starten</translation>
    </message>
</context>
<context>
    <name>JobDropViewOverlay</name>
    <message>
        <source>DRAG &amp; DROP</source>
        <translation>HIERHER ZIEHEN</translation>
    </message>
    <message>
        <source>or click to browse Target shot</source>
        <translation>oder klicken und Target-Aufnahme wählen</translation>
    </message>
</context>
<context>
    <name>JobDropZone</name>
    <message>
        <source>Please choose a file</source>
        <translation>Bitte wählen Sie eine Datei</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>JobExpertAddInfo</name>
    <message>
        <source>USE CUSTOM INFO IN PROFILE</source>
        <translation>EIGENE ANGABEN INS PROFIL</translation>
    </message>
    <message>
        <source>LOCK</source>
        <translation>SPERREN</translation>
    </message>
    <message>
        <source>CUSTOM INFO IS DISABLED</source>
        <translation>EIGENE ANGABEN AUS</translation>
    </message>
</context>
<context>
    <name>JobExpertMode</name>
    <message>
        <source>Parameter is locked</source>
        <translation>Parameter gesperrt</translation>
    </message>
    <message>
        <source>The parameter won&apos;t be changeable during the job procedure.</source>
        <translation>Der Parameter lässt sich während des Jobs nicht ändern.</translation>
    </message>
    <message>
        <source>NO MORE PARAMETERS</source>
        <translation>KEINE WEITEREN PARAMETER</translation>
    </message>
</context>
<context>
    <name>JobInfoSlide</name>
    <message>
        <source>DRAG &amp; DROP</source>
        <translation>HIERHER ZIEHEN</translation>
    </message>
    <message>
        <source>or click to browse Target shot</source>
        <translation>oder klicken und Target-Aufnahme wählen</translation>
    </message>
    <message>
        <source>JOBNAME</source>
        <translation>JOBNAME</translation>
    </message>
    <message>
        <source>MODEL</source>
        <translation>MODELL</translation>
    </message>
    <message>
        <source>REFERENCE</source>
        <translation>REFERENZ</translation>
    </message>
    <message>
        <source>CALCULATION PARAMETER SET</source>
        <translation>BERECHNUNGSPARAMETER</translation>
    </message>
    <message>
        <source>QC-SET</source>
        <translation>QK-SET</translation>
    </message>
</context>
<context>
    <name>JobInfoView</name>
    <message>
        <source>JOBNAME</source>
        <translation>JOBNAME</translation>
    </message>
    <message>
        <source>MODEL</source>
        <translation>MODELL</translation>
    </message>
    <message>
        <source>REFERENCE</source>
        <translation>REFERENZ</translation>
    </message>
    <message>
        <source>CALCULATION PARAMETER SET</source>
        <translation>BERECHNUNGSPARAMETER</translation>
    </message>
    <message>
        <source>QC-SET</source>
        <translation>QK-SET</translation>
    </message>
</context>
<context>
    <name>JobSettings</name>
    <message>
        <source>MY SET</source>
        <translation>MEIN SET</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopie</translation>
    </message>
    <message>
        <source>DELETE CURRENT SET</source>
        <translation>AKTUELLES SET LÖSCHEN</translation>
    </message>
    <message>
        <source>SAVE SET</source>
        <translation>SET SPEICHERN</translation>
    </message>
    <message>
        <source>DUPLICATE SET</source>
        <translation>SET DUPLIZIEREN</translation>
    </message>
    <message>
        <source>A set with the same name already exists!</source>
        <translation>Ein Set mit diesem Namen gibt es bereits!</translation>
    </message>
    <message>
        <source>RENAME</source>
        <translation>UMBENENNEN</translation>
    </message>
    <message>
        <source>OVERWRITE</source>
        <translation>ÜBERSCHREIBEN</translation>
    </message>
</context>
<context>
    <name>JobTileView</name>
    <message>
        <source>JOB FILE UNREADABLE</source>
        <translation>JOBDATEI NICHT LESBAR</translation>
    </message>
</context>
<context>
    <name>MainToolbar</name>
    <message>
        <source>Select your Job</source>
        <translation>Job wählen</translation>
    </message>
    <message>
        <source>MANAGE JOBS</source>
        <translation>JOBS VERWALTEN</translation>
    </message>
    <message>
        <source>Show the jobs as cards</source>
        <translation>Jobs als Karten zeigen</translation>
    </message>
    <message>
        <source>Show the jobs as a list</source>
        <translation>Jobs als Liste zeigen</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Einführung</translation>
    </message>
</context>
<context>
    <name>ManageJobs</name>
    <message>
        <source>Copy</source>
        <translation>Kopie</translation>
    </message>
    <message>
        <source>DELETE JOB &quot;%1&quot;</source>
        <translation>JOB LÖSCHEN „%1“</translation>
    </message>
</context>
<context>
    <name>NoMoreJobs</name>
    <message>
        <source>NO MORE JOBS</source>
        <translation>KEINE WEITEREN JOBS</translation>
    </message>
</context>
<context>
    <name>OstrelQt</name>
    <message>
        <source>Delete Job</source>
        <translation>Job löschen</translation>
    </message>
    <message>
        <source>The job file &quot;%1&quot; could not be removed: %2. The job stays.</source>
        <translation>Die Jobdatei „%1“ ließ sich nicht entfernen: %2. Der Job bleibt.</translation>
    </message>
    <message>
        <source>Reference File</source>
        <translation>Referenzdatei</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a reference file for %2: it does not hold the measured colours of that chart&apos;s patches. The chart keeps its reference.</source>
        <translation>„%1“ ist keine Referenzdatei für %2: Sie enthält nicht die gemessenen Farben der Felder dieses Targets. Das Target behält seine Referenz.</translation>
    </message>
    <message>
        <source>No Such Job</source>
        <translation>Job nicht vorhanden</translation>
    </message>
    <message>
        <source>No job is named &quot;%1&quot;: the shot &quot;%2&quot; was not loaded. Give -jobName the name of a job as the front page shows it.</source>
        <translation>Kein Job heißt „%1“: Die Aufnahme „%2“ wurde nicht geladen. Geben Sie -jobName den Namen eines Jobs so, wie ihn die Startseite zeigt.</translation>
    </message>
    <message>
        <source>Duplicate Job</source>
        <translation>Job duplizieren</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be the name of a job: a name may not be empty, contain &quot;.&quot;, &quot;/&quot;, &quot;\&quot; or control characters.</source>
        <translation>„%1“ kann kein Jobname sein: Ein Name darf nicht leer sein und weder „.“, „/“, „\“ noch Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>A job named &quot;%1&quot; exists already.</source>
        <translation>Es gibt bereits einen Job namens „%1“.</translation>
    </message>
    <message>
        <source>The job file &quot;%1&quot; could not be written.</source>
        <translation>Die Jobdatei „%1“ ließ sich nicht schreiben.</translation>
    </message>
    <message>
        <source>Save Job</source>
        <translation>Job speichern</translation>
    </message>
    <message>
        <source>The job file &quot;%1&quot; cannot be read and is kept as it is. Save the job under another name.</source>
        <translation>Die Jobdatei „%1“ lässt sich nicht lesen und bleibt, wie sie ist. Speichern Sie den Job unter einem anderen Namen.</translation>
    </message>
    <message>
        <source>The job file &quot;%1&quot; could not be written. %2</source>
        <translation>Die Jobdatei „%1“ ließ sich nicht schreiben. %2</translation>
    </message>
    <message>
        <source>Save Set</source>
        <translation>Set speichern</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be the name of a set: a name may not be empty, contain &quot;.&quot;, &quot;/&quot;, &quot;\&quot; or control characters.</source>
        <translation>„%1“ kann kein Setname sein: Ein Name darf nicht leer sein und weder „.“, „/“, „\“ noch Steuerzeichen enthalten.</translation>
    </message>
    <message>
        <source>The set file &quot;%1&quot; could not be written. %2</source>
        <translation>Die Setdatei „%1“ ließ sich nicht schreiben. %2</translation>
    </message>
    <message>
        <source>Not a Raw Shot</source>
        <translation>Keine Raw-Aufnahme</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no camera raw file. Drop the chart shot as it came from the camera (.CR2, .NEF, .ARW, .DNG ...).</source>
        <translation>„%1“ ist keine Raw-Datei einer Kamera. Legen Sie die Aufnahme der Farbtafel so ab, wie sie aus der Kamera kam (.CR2, .NEF, .ARW, .DNG ...).</translation>
    </message>
    <message>
        <source>The file is a link to another place, and nothing is written through a link. Save under another name, or replace the link by a file of its own.</source>
        <translation>Die Datei ist eine Verknüpfung zu einem anderen Ort, und durch eine Verknüpfung wird nichts geschrieben. Speichern Sie unter einem anderen Namen oder ersetzen Sie die Verknüpfung durch eine eigene Datei.</translation>
    </message>
    <message>
        <source>Something that is not a file stands under that name.</source>
        <translation>Unter diesem Namen steht etwas, das keine Datei ist.</translation>
    </message>
    <message>
        <source>Settings Not Saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The settings file &quot;%1&quot; is a link to another place, and nothing is written through a link. Changes to the settings last until the program ends.</source>
        <translation>Die Einstellungsdatei „%1“ ist eine Verknüpfung zu einem anderen Ort, und durch eine Verknüpfung wird nichts geschrieben. Geänderte Einstellungen gelten nur, bis das Programm endet.</translation>
    </message>
    <message>
        <source>The settings could not be written to &quot;%1&quot;; the disk may be full. The change lasts until the program ends.</source>
        <translation>Die Einstellungen ließen sich nicht in „%1“ schreiben; vielleicht ist der Datenträger voll. Die Änderung gilt nur, bis das Programm endet.</translation>
    </message>
    <message>
        <source>Set Not Applied</source>
        <translation>Set nicht angewendet</translation>
    </message>
    <message>
        <source>The set &quot;%1&quot; cannot be read: its file is no set file, or it is far too large or nested too deep. The job&apos;s settings stay as they were.</source>
        <translation>Das Set „%1“ lässt sich nicht lesen: Seine Datei ist keine Set-Datei, oder sie ist viel zu groß oder zu tief verschachtelt. Die Einstellungen des Jobs bleiben, wie sie waren.</translation>
    </message>
    <message>
        <source>The settings could not be written. %1 The change lasts until the program ends.</source>
        <translation>Die Einstellungen ließen sich nicht schreiben. %1 Die Änderung gilt nur, bis das Programm endet.</translation>
    </message>
    <message>
        <source>The disk is full: &quot;%1&quot; could not be written.</source>
        <translation>Der Datenträger ist voll: „%1“ ließ sich nicht schreiben.</translation>
    </message>
    <message>
        <source>The disk of &quot;%1&quot; can only be read, so it could not be written.</source>
        <translation>Der Datenträger von „%1“ lässt sich nur lesen, daher ließ sich die Datei nicht schreiben.</translation>
    </message>
    <message>
        <source>You have no permission to write &quot;%1&quot; or its folder.</source>
        <translation>Sie haben keine Berechtigung, „%1“ oder seinen Ordner zu schreiben.</translation>
    </message>
    <message>
        <source>The disk reported an error while &quot;%1&quot; was written; it may be damaged or have been removed.</source>
        <translation>Der Datenträger meldete beim Schreiben von „%1“ einen Fehler; vielleicht ist er beschädigt oder wurde entfernt.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is too long for its disk.</source>
        <translation>Der Name „%1“ ist für seinen Datenträger zu lang.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written (%2).</source>
        <translation>„%1“ ließ sich nicht schreiben (%2).</translation>
    </message>
    <message>
        <source>The file written there before was kept as it was.</source>
        <translation>Die dort zuvor gespeicherte Datei blieb unverändert.</translation>
    </message>
    <message>
        <source>Profile Type</source>
        <translation>Profiltyp</translation>
    </message>
    <message>
        <source>Profile Optimization</source>
        <translation>Profiloptimierung</translation>
    </message>
    <message>
        <source>Illuminant</source>
        <translation>Lichtart</translation>
    </message>
    <message>
        <source>Observer</source>
        <translation>Beobachter</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Exposure Offset</source>
        <translation>Belichtungskorrektur</translation>
    </message>
    <message>
        <source>White Point</source>
        <translation>Weißpunkt</translation>
    </message>
    <message>
        <source>The set &quot;%1&quot; was not applied: its %2 &quot;%3&quot; is none of the choices the program offers. The job&apos;s settings stay as they were.</source>
        <translation>Das Set „%1“ wurde nicht angewendet: Sein Wert für %2, „%3“, gehört zu keiner der Auswahlen, die das Programm anbietet. Die Einstellungen des Jobs bleiben, wie sie waren.</translation>
    </message>
</context>
<context>
    <name>PopupListView</name>
    <message>
        <source>None available</source>
        <translation>Nichts verfügbar</translation>
    </message>
</context>
<context>
    <name>ProfilingProgress</name>
    <message>
        <source>complete</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
</context>
<context>
    <name>QAPatchInfo</name>
    <message>
        <source>Values of the compared profile %1</source>
        <translation>Werte des Vergleichsprofils %1</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referenz</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
</context>
<context>
    <name>QaBottomBar</name>
    <message>
        <source>Place the Grid</source>
        <translation>Raster platzieren</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>ZURÜCK</translation>
    </message>
    <message>
        <source>DELTA-E QUALITY CHECK</source>
        <translation>DELTA-E-PRÜFUNG</translation>
    </message>
    <message>
        <source>COMPARE PROFILE</source>
        <translation>VERGLEICHSPROFIL</translation>
    </message>
    <message>
        <source>PROFILE NAME</source>
        <translation>PROFILNAME</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>BEENDEN</translation>
    </message>
</context>
<context>
    <name>QaTopBar</name>
    <message>
        <source>REPORT</source>
        <translation>BERICHT</translation>
    </message>
</context>
<context>
    <name>SelectTargets</name>
    <message>
        <source>Expert Mode - Define your Custom Information</source>
        <translation>Expertenmodus – eigene Angaben festlegen</translation>
    </message>
</context>
<context>
    <name>SortToggle</name>
    <message>
        <source>SORT</source>
        <translation>SORTIEREN</translation>
    </message>
    <message>
        <source>AUTO</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <source>FIXED</source>
        <translation>FEST</translation>
    </message>
    <message>
        <source>You changed the Sorting</source>
        <translation>Sortierung geändert</translation>
    </message>
    <message>
        <source>Now your jobs will be sorted chronologically by last used</source>
        <translation>Ihre Jobs werden jetzt nach der letzten Verwendung sortiert.</translation>
    </message>
</context>
<context>
    <name>TargetElement</name>
    <message>
        <source>MANUFACTURER</source>
        <translation>HERSTELLER</translation>
    </message>
    <message>
        <source>MODEL</source>
        <translation>MODELL</translation>
    </message>
    <message>
        <source>DEFAULT REFERENCE</source>
        <translation>STANDARDREFERENZ</translation>
    </message>
    <message>
        <source>CHOSEN REFERENCE</source>
        <translation>GEWÄHLTE REFERENZ</translation>
    </message>
    <message>
        <source>PATCHES</source>
        <translation>FELDER</translation>
    </message>
    <message>
        <source>COLUMNS</source>
        <translation>SPALTEN</translation>
    </message>
    <message>
        <source>ROWS</source>
        <translation>ZEILEN</translation>
    </message>
    <message>
        <source>SELECT</source>
        <translation>WÄHLEN</translation>
    </message>
    <message>
        <source>CLICK TO DESELECT / REMOVE INSTANCES</source>
        <translation>KLICKEN ZUM ABWÄHLEN / ENTFERNEN</translation>
    </message>
    <message>
        <source>CLICK TO ADD MORE INSTANCES</source>
        <translation>KLICKEN FÜR WEITERE EXEMPLARE</translation>
    </message>
    <message>
        <source>ALREADY SELECTED</source>
        <translation>BEREITS GEWÄHLT</translation>
    </message>
    <message>
        <source>Please choose a reference file</source>
        <translation>Bitte wählen Sie eine Referenzdatei</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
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
        <source>Job Files Not Read</source>
        <translation>Jobdateien nicht gelesen</translation>
    </message>
    <message>
        <source>These job files cannot be read and are left out; they are kept as they are: %1</source>
        <translation>Diese Jobdateien lassen sich nicht lesen und werden ausgelassen; sie bleiben, wie sie sind: %1</translation>
    </message>
    <message>
        <source>These template and set files cannot be read and are left out; they are kept as they are: %1</source>
        <translation>Diese Vorlagen- und Set-Dateien lassen sich nicht lesen und werden ausgelassen; sie bleiben, wie sie sind: %1</translation>
    </message>
    <message>
        <source>These chart templates cannot be read (damaged, cut short or too large) and are left out; they are kept as they are: %1</source>
        <translation>Diese Chartvorlagen lassen sich nicht lesen (beschädigt, abgeschnitten oder zu groß) und werden ausgelassen; sie bleiben, wie sie sind: %1</translation>
    </message>
    <message>
        <source>The settings file %1 is not a regular file or is far too large: it was set aside and the default settings are used.</source>
        <translation>Die Einstellungsdatei %1 ist keine gewöhnliche Datei oder viel zu groß: Sie wurde beiseitegelegt, und es gelten die Standardeinstellungen.</translation>
    </message>
    <message>
        <source>Files Not Read</source>
        <translation>Dateien nicht gelesen</translation>
    </message>
    <message>
        <source>Manage Jobs...</source>
        <translation>Jobs verwalten...</translation>
    </message>
    <message>
        <source>SAVE JOB</source>
        <translation>JOB SPEICHERN</translation>
    </message>
    <message>
        <source>A job with the same name already exists!</source>
        <translation>Einen Job mit diesem Namen gibt es bereits!</translation>
    </message>
    <message>
        <source>RENAME</source>
        <translation>UMBENENNEN</translation>
    </message>
    <message>
        <source>OVERWRITE</source>
        <translation>ÜBERSCHREIBEN</translation>
    </message>
</context>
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
    <name>ox_Job</name>
    <message>
        <source>Unnamed</source>
        <translation>Ohne Namen</translation>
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
    <message>
        <source>&quot;%1&quot; is not a number above 0. Type a value such as %2.</source>
        <translation>„%1“ ist keine Zahl über 0. Geben Sie einen Wert wie %2 ein.</translation>
    </message>
    <message>
        <source>Green must end below red: &quot;green until&quot; (%1) must be lower than &quot;red starting from&quot; (%2).</source>
        <translation>Grün muss unter Rot enden: „grün bis“ (%1) muss kleiner sein als „rot ab“ (%2).</translation>
    </message>
    <message>
        <source>The changed language will not be kept: the settings file &quot;%1&quot; is a link that the program does not write through, so the next start keeps the former language.</source>
        <translation>Die geänderte Sprache wird nicht gespeichert: Die Einstellungsdatei „%1“ ist eine Verknüpfung, durch die das Programm nicht schreibt. Beim nächsten Start bleibt die bisherige Sprache.</translation>
    </message>
    <message>
        <source>The changed language will not be kept: the settings file &quot;%1&quot; could not be written, so the next start keeps the former language.</source>
        <translation>Die geänderte Sprache wird nicht gespeichert: Die Einstellungsdatei „%1“ ließ sich nicht schreiben. Beim nächsten Start bleibt die bisherige Sprache.</translation>
    </message>
</context>
<context>
    <name>ox_Report</name>
    <message>
        <source>Korvelmark Ostrel Profile Report</source>
        <translation>Korvelmark Ostrel Profilbericht</translation>
    </message>
    <message>
        <source>Camera Model:</source>
        <translation>Kameramodell:</translation>
    </message>
    <message>
        <source>Target File Name:</source>
        <translation>Target-Dateiname:</translation>
    </message>
    <message>
        <source>Exposure Time:</source>
        <translation>Belichtungszeit:</translation>
    </message>
    <message>
        <source>f-stop:</source>
        <translation>Blende:</translation>
    </message>
    <message>
        <source>ISO Speed:</source>
        <translation>ISO-Wert:</translation>
    </message>
    <message>
        <source>Focal Length:</source>
        <translation>Brennweite:</translation>
    </message>
    <message>
        <source>Profile Name:</source>
        <translation>Profilname:</translation>
    </message>
    <message>
        <source>Profile Type:</source>
        <translation>Profiltyp:</translation>
    </message>
    <message>
        <source>DeltaE</source>
        <translation>DeltaE</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Peak</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Std.Dev.</source>
        <translation>Std.-Abw.</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Uniformity</source>
        <translation>Gleichmäßigkeit</translation>
    </message>
    <message>
        <source>Reflection</source>
        <translation>Reflexion</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Color Difference</source>
        <translation>Farbabstand</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>Referenz</translation>
    </message>
    <message>
        <source>Metamorfoze passed</source>
        <translation>Metamorfoze erfüllt</translation>
    </message>
    <message>
        <source>Metamorfoze failed</source>
        <translation>Metamorfoze nicht erfüllt</translation>
    </message>
    <message>
        <source>R %</source>
        <translation>R %</translation>
    </message>
    <message>
        <source>G %</source>
        <translation>G %</translation>
    </message>
    <message>
        <source>B %</source>
        <translation>B %</translation>
    </message>
    <message>
        <source>L*</source>
        <translation>L*</translation>
    </message>
    <message>
        <source>a*</source>
        <translation>a*</translation>
    </message>
    <message>
        <source>b*</source>
        <translation>b*</translation>
    </message>
    <message>
        <source>No file name.</source>
        <translation>Kein Dateiname.</translation>
    </message>
    <message>
        <source>No work folder: %1</source>
        <translation>Kein Arbeitsordner: %1</translation>
    </message>
    <message>
        <source>Cannot write the work file: %1</source>
        <translation>Die Arbeitsdatei lässt sich nicht schreiben: %1</translation>
    </message>
    <message>
        <source>The report could not be laid out.</source>
        <translation>Der Bericht ließ sich nicht setzen.</translation>
    </message>
    <message>
        <source>The PDF could not be printed.</source>
        <translation>Die PDF-Datei ließ sich nicht drucken.</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <translation>%1 mm</translation>
    </message>
    <message>
        <source>The disk is full. The old report was kept as it was.</source>
        <translation>Der Datenträger ist voll. Der bisherige Bericht blieb unverändert.</translation>
    </message>
    <message>
        <source>The report file is a link to another place, and nothing is written through a link.</source>
        <translation>Die Berichtsdatei ist eine Verknüpfung zu einem anderen Ort, und durch eine Verknüpfung wird nichts geschrieben.</translation>
    </message>
</context>
<context>
    <name>script</name>
    <message>
        <source>Drag &amp; Drop</source>
        <translation>Ziehen und Ablegen</translation>
    </message>
    <message>
        <source>Place Grid</source>
        <translation>Raster platzieren</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Werkzeuge</translation>
    </message>
    <message>
        <source>Drag the raw file of your target shot onto the job, or click the job to choose it. Only camera raw files are taken, not TIFF, JPEG or PNG files. While the shot loads, the job shows how many percent are done.</source>
        <translation>Ziehen Sie die Raw-Datei Ihrer Target-Aufnahme auf den Job, oder klicken Sie auf den Job, um sie zu wählen. Nur Raw-Dateien der Kamera werden angenommen, keine TIFF-, JPEG- oder PNG-Dateien. Während die Aufnahme lädt, zeigt der Job den Fortschritt in Prozent.</translation>
    </message>
    <message>
        <source>OstrelRAW finds the corners of the chart by itself and computes a quick profile at once: every patch shows two triangles, the reference colour and the colour of the profile. Drag a corner of the grid to fine-tune its position.</source>
        <translation>OstrelRAW findet die Ecken der Farbtafel selbst und berechnet sofort ein schnelles Profil: Jedes Feld zeigt zwei Dreiecke, die Referenzfarbe und die Farbe des Profils. Ziehen Sie eine Ecke des Rasters, um seine Lage fein einzustellen.</translation>
    </message>
    <message>
        <source>Zoom in and out and turn the shot by 90 degrees; the grid turns with the shot, so every patch keeps its reference. The loupe shows red, green and blue in percent, averaged over the picker area of the preferences (at first 5 × 5 pixels). Edit the profile name below the shot and continue with NEXT.</source>
        <translation>Zoomen Sie hinein und heraus und drehen Sie die Aufnahme um 90 Grad; das Raster dreht sich mit der Aufnahme, so behält jedes Feld seine Referenz. Die Lupe zeigt Rot, Grün und Blau in Prozent, gemittelt über den Messbereich der Pipette (anfangs 5 × 5 Pixel). Ändern Sie den Profilnamen unter der Aufnahme und fahren Sie mit WEITER fort.</translation>
    </message>
    <message>
        <source>Signal Colors</source>
        <translation>Signalfarben</translation>
    </message>
    <message>
        <source>Quality Statistics</source>
        <translation>Qualitätsstatistik</translation>
    </message>
    <message>
        <source>Compare Profile</source>
        <translation>Profil vergleichen</translation>
    </message>
    <message>
        <source>After profiling every patch is marked green, yellow or red against the thresholds you set in the preferences. Point at a patch to read its reference and profile values and their difference.</source>
        <translation>Nach der Profilierung ist jedes Feld grün, gelb oder rot markiert, gemessen an den Schwellen in den Einstellungen. Zeigen Sie auf ein Feld, um seine Referenz- und Profilwerte und ihren Abstand zu lesen.</translation>
    </message>
    <message>
        <source>The readings are given in Lab and LCh. The quantile slider stands at 50% after profiling: the ΔE beside it is that quantile of the colour differences of all patches, and only the patches up to it are coloured. Move it to 90% or 100% to see the worst patches too.</source>
        <translation>Die Werte stehen in Lab und LCh. Der Quantil-Regler steht nach der Profilierung auf 50%: Das ΔE daneben ist dieses Quantil der Farbabstände aller Felder, und nur die Felder bis zu ihm werden eingefärbt. Schieben Sie ihn auf 90% oder 100%, um auch die schlechtesten Felder zu sehen.</translation>
    </message>
    <message>
        <source>Compare your new profile with an existing one for the same camera: choose it in the &quot;COMPARE PROFILE&quot; selector and tick its check box to see the shot through it.</source>
        <translation>Vergleichen Sie Ihr neues Profil mit einem vorhandenen für dieselbe Kamera: Wählen Sie es unter „VERGLEICHSPROFIL“ und setzen Sie das Häkchen, um die Aufnahme durch dieses Profil zu sehen.</translation>
    </message>
    <message>
        <source>Select your Job</source>
        <translation>Job wählen</translation>
    </message>
    <message>
        <source>Manage your Jobs</source>
        <translation>Jobs verwalten</translation>
    </message>
    <message>
        <source>Targets Overview</source>
        <translation>Target-Übersicht</translation>
    </message>
    <message>
        <source>Select your Target</source>
        <translation>Target wählen</translation>
    </message>
    <message>
        <source>Film Curve Missing</source>
        <translation>Filmkurve fehlt</translation>
    </message>
    <message>
        <source>Extract Film Curve</source>
        <translation>Filmkurve auslesen</translation>
    </message>
    <message>
        <source>Quality Control</source>
        <translation>Qualitätskontrolle</translation>
    </message>
    <message>
        <source>Place the Grid</source>
        <translation>Raster platzieren</translation>
    </message>
    <message>
        <source>Creating Profile...</source>
        <translation>Profil wird erstellt...</translation>
    </message>
    <message>
        <source>Cannot Save Job</source>
        <translation>Job nicht gespeichert</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>D65 + Std. Illuminant A</source>
        <translation>D65 + Normlicht A</translation>
    </message>
    <message>
        <source>requires spectral reference</source>
        <translation>braucht eine spektrale Referenz</translation>
    </message>
    <message>
        <source>requires a single chart</source>
        <translation>braucht eine einzige Farbtafel</translation>
    </message>
    <message>
        <source>TEMPERATURE</source>
        <translation>TEMPERATUR</translation>
    </message>
    <message>
        <source>Make a profile from one image or from daylight and Tungsten shots. The latter will let you use the temperature slider in Adobe Camera Raw.</source>
        <translation>Erstellen Sie ein Profil aus einer Aufnahme oder aus Tageslicht- und Kunstlicht-Aufnahmen. Mit Letzterem können Sie den Temperatur-Regler in Adobe Camera Raw nutzen.</translation>
    </message>
    <message>
        <source>As Shot</source>
        <translation>Wie Aufnahme</translation>
    </message>
    <message>
        <source>ILLUMINANTS</source>
        <translation>LICHTARTEN</translation>
    </message>
    <message>
        <source>Illuminant</source>
        <translation>Lichtart</translation>
    </message>
    <message>
        <source>Make a profile that simulates different lighting. Various CIE standards are selectable.</source>
        <translation>Erstellen Sie ein Profil, das andere Beleuchtung simuliert. Verschiedene CIE-Normlichtarten sind wählbar.</translation>
    </message>
    <message>
        <source>Standard Illuminants</source>
        <translation>Normlichtarten</translation>
    </message>
    <message>
        <source>Fluorescent Illuminants</source>
        <translation>Leuchtstofflampen</translation>
    </message>
    <message>
        <source>Custom Illuminants</source>
        <translation>Eigene Lichtarten</translation>
    </message>
    <message>
        <source>PROFILE TYPE</source>
        <translation>PROFILTYP</translation>
    </message>
    <message>
        <source>Profile Type</source>
        <translation>Profiltyp</translation>
    </message>
    <message>
        <source>Profiles are optimized for art reproduction, photography or for scanning originals.</source>
        <translation>Profile sind für Kunstreproduktion, Fotografie oder das Scannen von Vorlagen optimiert.</translation>
    </message>
    <message>
        <source>EXPOSURE OFFSET</source>
        <translation>BELICHTUNGSKORREKTUR</translation>
    </message>
    <message>
        <source>Exposure Offset</source>
        <translation>Belichtungskorrektur</translation>
    </message>
    <message>
        <source>Increase the exposure by a multiple of half stops.</source>
        <translation>Erhöht die Belichtung um ein Vielfaches halber Blendenstufen.</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>SHADING</source>
        <translation>SHADING</translation>
    </message>
    <message>
        <source>Shading</source>
        <translation>Shading</translation>
    </message>
    <message>
        <source>TODO:info</source>
        <translation>TODO:info</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>BATCH MODE</source>
        <translation>STAPELMODUS</translation>
    </message>
    <message>
        <source>Batch Mode</source>
        <translation>Stapelmodus</translation>
    </message>
    <message>
        <source>PROFILE OPTIMIZATION</source>
        <translation>PROFILOPTIMIERUNG</translation>
    </message>
    <message>
        <source>Profile Optimization</source>
        <translation>Profiloptimierung</translation>
    </message>
    <message>
        <source>Color error is defined in ∆E. ∆E2000L is the newest formula.</source>
        <translation>Der Farbfehler wird in ∆E angegeben. ∆E2000L ist die neueste Formel.</translation>
    </message>
    <message>
        <source>WHITE POINT/EXP.COMP</source>
        <translation>WEISSPUNKT/BEL.-AUSGLEICH</translation>
    </message>
    <message>
        <source>White Point</source>
        <translation>Weißpunkt</translation>
    </message>
    <message>
        <source>Auto Exposure will make the identical profile from different exposures.</source>
        <translation>Automatische Belichtung macht aus verschiedenen Belichtungen dasselbe Profil.</translation>
    </message>
    <message>
        <source>Auto Exposure</source>
        <translation>Autom. Belichtung</translation>
    </message>
    <message>
        <source>CONNECTION SPACE</source>
        <translation>VERBINDUNGSFARBRAUM</translation>
    </message>
    <message>
        <source>Connection Space</source>
        <translation>Verbindungsfarbraum</translation>
    </message>
    <message>
        <source>Choose Lab space if you want to use the Color Editor in Capture One. Otherwise XYZ space yields more precision.</source>
        <translation>Wählen Sie Lab, wenn Sie den Color Editor in Capture One nutzen wollen. Sonst ist XYZ genauer.</translation>
    </message>
    <message>
        <source>GRAY WEIGHT</source>
        <translation>GRAUGEWICHTUNG</translation>
    </message>
    <message>
        <source>Gray Weight</source>
        <translation>Graugewichtung</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
    <message>
        <source>Much More</source>
        <translation>Viel mehr</translation>
    </message>
    <message>
        <source>QUALITY CONTROL</source>
        <translation>QUALITÄTSKONTROLLE</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>OBSERVER</source>
        <translation>BEOBACHTER</translation>
    </message>
    <message>
        <source>Observer</source>
        <translation>Beobachter</translation>
    </message>
    <message>
        <source>The ten degree observer is used for looking at large color areas.</source>
        <translation>Der 10°-Beobachter gilt für große Farbflächen.</translation>
    </message>
    <message>
        <source>2-Degree</source>
        <translation>2 Grad</translation>
    </message>
    <message>
        <source>10-Degree</source>
        <translation>10 Grad</translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation>Einführung</translation>
    </message>
    <message>
        <source>Art Repro / Archival</source>
        <translation>Kunstreproduktion / Archiv</translation>
    </message>
    <message>
        <source>Repro+</source>
        <translation>Repro+</translation>
    </message>
    <message>
        <source>Photography</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>Photography Linear Response</source>
        <translation>Fotografie, lineare Kennlinie</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
</context>
</TS>
