// Profile folders and files: the folder for a kind of profile, profile files
// written through a temporary file, and UTF-8 text to UTF-16 for 'mluc' tags.
#ifndef OSTREL_ENGINE_PROFILEFOLDERS_H
#define OSTREL_ENGINE_PROFILEFOLDERS_H

#include <cstdint>
#include <cstdio>

// Kinds of profile folder.
enum {
    kProfileFolderUser = 0,
    kProfileFolderMonitor = 1,
    kProfileFolderEmulation = 2,
    kProfileFolderCamera = 3,
    kProfileFolderScanner = 4,
    kProfileFolderPrinter = 5,
    kProfileFolderColorSpace = 6
};

// The folder for a kind of profile, ending in "/", as a malloc'd text the
// caller frees; null when no user profile folder can be formed or created.
// The user folder and the camera folder (kind 3) are created when missing; a
// maker subfolder is used only when it is a writable folder, else the user
// folder.
char* getProfilePath(int kind);

// Opens a profile file for writing: the name as given when it holds "/" or
// placeInFolder is false, else getProfilePath (kind) + name. The bytes go to a
// temporary file beside the target, which replaces the target when the
// stream is closed (fclose or Close_ICC_File) after every write succeeded;
// otherwise the temporary file is removed and an old target stays untouched.
// A bare name that is "." or "..", or holds a control character or a
// backslash, is refused. 0 with the open file, or 1 (*file null). The
// creator is not used.
int Create_ICC_File(FILE** file, const char* name, uint32_t creator, bool placeInFolder, int kind);

// Marks a file from Create_ICC_File as failed, so that closing it leaves no
// profile behind. Other files are left alone.
void Discard_ICC_File(FILE* file);

// Closes a file: with keep it is committed as by fclose, otherwise
// discarded. 0, or 1 when a kept file could not be completed.
int Close_ICC_File(FILE* file, bool keep);

// UTF-16 code units of a UTF-8 text (a text that is not valid UTF-8 is read
// as Latin-1) in a new malloc'd array the caller frees. Returns the number of
// units; 0 and no array for a null out-parameter, a null or empty text, or
// when memory is short.
long newUTF16FromMultiByte(uint16_t** units, const char* text);

#endif // OSTREL_ENGINE_PROFILEFOLDERS_H
