/* RequestRecorders: the box and shell recorders and the expected request (RequestRecorders.h). */
#include "programs/kit/RequestRecorders.h"

#include "programs/cases/MessageTexts.h"
#include "programs/kit/ImportSlots.h"

/* Stands in for a module's message box and shell imports with functions that hand the request to a
   sink. PutRequestRecorders walks the imports, and PutRecorder writes the function that kRecorders
   names into each matching slot. From then on the module's call lands in a recorder, which packs
   the arguments into a struct for the sink. The sinks and their context are shared by all patched
   modules, so RecordRequestsInto comes before the first call that is to be seen. BoxAskedWell and
   ShellAskedWell judge a recorded request. */
static BoxSink g_boxSink;
static ShellSink g_shellSink;
static void* g_context;

void RecordRequestsInto(BoxSink box, ShellSink shell, void* context) {
    g_boxSink = box;
    g_shellSink = shell;
    g_context = context;
}

static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    /* The struct lives in this frame and borrows the caller's pointers, so a sink that keeps a
       text must copy it before it returns. */
    SeenBox box;
    box.owner = owner;
    box.text = text;
    box.caption = caption;
    box.style = style;
    if (g_boxSink != NULL) g_boxSink(&box, g_context);
    return IDOK;
}

static HINSTANCE WINAPI RecordShell(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR directory, INT show) {
    SeenShell shell;
    shell.owner = owner;
    shell.verb = verb;
    shell.file = file;
    shell.parameters = parameters;
    shell.directory = directory;
    shell.show = show;
    /* With no sink the request still looks successful to the caller: ShellExecute reports success
       by a value above 32. */
    return g_shellSink != NULL ? g_shellSink(&shell, g_context) : ZV_RECORDED_SHELL_ANSWER;
}

/* A wide text in this process's code page; null stays null, and so does a text with no room. */
static char* NarrowedOrNull(LPCWSTR wide) { return wide != NULL ? Narrowed(wide) : NULL; }

static void Release(char* text) {
    if (text != NULL) HeapFree(GetProcessHeap(), 0, text);
}

/* The wide forms are recorded as the ANSI ones: the DLL's request is never carried out,
 * whatever form it takes, and the import row names the form. */
static int WINAPI RecordBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
    /* The narrowed copies are freed as soon as RecordBox returns, so the sink may use them only
       during its call. */
    char* t = NarrowedOrNull(text);
    char* c = NarrowedOrNull(caption);
    const int answer = RecordBox(owner, t, c, style);
    Release(t);
    Release(c);
    return answer;
}

static HINSTANCE WINAPI RecordShellW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                     LPCWSTR directory, INT show) {
    char* v = NarrowedOrNull(verb);
    char* f = NarrowedOrNull(file);
    char* p = NarrowedOrNull(parameters);
    char* d = NarrowedOrNull(directory);
    /* The answer is held in a variable because the four texts can be freed only after the sink has
       read them. */
    HINSTANCE answer = RecordShell(owner, v, f, p, d, show);
    Release(v);
    Release(f);
    Release(p);
    Release(d);
    return answer;
}

static const struct {
    const char* dll;
    const char* function;
    void* recorder;
} kRecorders[] = {
    {"user32.dll", "MessageBoxA", (void*)RecordBox},
    {"user32.dll", "MessageBoxW", (void*)RecordBoxW},
    {"shell32.dll", "ShellExecuteA", (void*)RecordShell},
    {"shell32.dll", "ShellExecuteW", (void*)RecordShellW},
};

void* RequestRecorderFor(const char* dll, const char* function) {
    size_t i;
    if (dll == NULL || function == NULL) return NULL;
    /* DLL names are compared without regard to letter case, as Windows treats them; export names
       are case-sensitive and must match exactly. */
    for (i = 0; i < sizeof kRecorders / sizeof kRecorders[0]; ++i)
        if (lstrcmpiA(dll, kRecorders[i].dll) == 0 && Same(function, kRecorders[i].function))
            return kRecorders[i].recorder;
    return NULL;
}

static void PutRecorder(const char* dll, const char* function, unsigned ordinal, void** slot,
                        void* context) {
    int* put = (int*)context;
    void* recorder = RequestRecorderFor(dll, function);
    (void)ordinal;
    if (recorder == NULL) return;
    WriteSlot(slot, recorder);
    /* Bit 1 stands for the ANSI box and bit 2 for the ANSI shell request. The wide recorders are
       written into their slots too but set no bit. */
    if (recorder == (void*)RecordBox) *put |= 1;
    if (recorder == (void*)RecordShell) *put |= 2;
}

int PutRequestRecorders(HMODULE module) {
    int put = 0;
    EachImport(module, PutRecorder, &put);
    /* 1 | 2 is 3, so both ANSI slots were found. A module that imports just MessageBoxA leaves 1
       and gets 0 here, though that slot stays patched. */
    return put == 3;
}

/* The box's text is not judged here. A null caption counts as different from the expected one,
   since Same takes null as equal to null alone. */
int BoxAskedWell(const SeenBox* box) {
    return box->owner == NULL && Same(box->caption, ZV_EXPECTED_CAPTION) &&
           box->style == ZV_EXPECTED_STYLE;
}

/* `text` in quotes, or "none" for a null one. */
static void PutQuoted(Text* t, const char* text) {
    if (text == NULL) {
        PutText(t, "none");
        return;
    }
    PutText(t, "\"");
    PutText(t, text);
    PutText(t, "\"");
}

int ShellAskedWell(const SeenShell* shell, Text* wrong) {
    /* The answer is settled before any text is written, so it does not depend on whether `wrong`
       is given. The tests below repeat these conditions singly, and a condition changed here has
       to change there too. */
    const int well = shell->owner == NULL && Same(shell->verb, ZV_EXPECTED_VERB) &&
                     shell->parameters == NULL && Same(shell->directory, ZV_EXPECTED_DIRECTORY) &&
                     shell->show == ZV_EXPECTED_SHOW;
    Text* w = wrong;
    if (w != NULL) {
        if (shell->owner != NULL) PutText(w, "; the request has an owner window");
        if (!Same(shell->verb, ZV_EXPECTED_VERB)) {
            PutText(w, "; the verb is ");
            PutQuoted(w, shell->verb);
            PutText(w, ", not \"" ZV_EXPECTED_VERB "\"");
        }
        if (shell->parameters != NULL) {
            PutText(w, "; the parameters are ");
            PutQuoted(w, shell->parameters);
            PutText(w, ", not none");
        }
        if (!Same(shell->directory, ZV_EXPECTED_DIRECTORY)) {
            PutText(w, "; the directory is ");
            PutQuoted(w, shell->directory);
            PutText(w, ", not \"" ZV_EXPECTED_DIRECTORY "\"");
        }
        if (shell->show != ZV_EXPECTED_SHOW) {
            PutText(w, "; the show command is ");
            PutNumber(w, (unsigned long)shell->show);
            PutText(w, ", not SW_RESTORE (9)");
        }
    }
    return well;
}
