/*
 * casemix: the published interface of the casemix classification plug-in.
 *
 * A host loads libcasemix.so, calls CS_Prepare once with the folder of the
 * seven enciphered reference tables, then calls CS_Process once per record
 * of patient activity (a JSON request) and reads the JSON response from its
 * own buffer. This is the only header a host includes; everything else in
 * the library is internal and hidden.
 *
 * Ownership: the library never keeps a pointer to a caller's buffer after a
 * call returns. Every text the library returns is a constant of the library,
 * the same pointer on every call, valid while the library is loaded; the
 * host never frees it.
 *
 * Failures: no entry point throws or aborts. CS_Prepare reports readiness by
 * its boolean (and the reason by CS_LastPrepareError); CS_Process and
 * CS_GetSchema always produce a document (see their contracts below).
 *
 * Threads: after a successful CS_Prepare, CS_Process, CS_GetSchema and the
 * processor's Process and GetSchema may be called from several threads at
 * once: they only read the prepared tables and modes, and every request
 * keeps its data to itself. A CS_Prepare that runs while other threads group
 * swaps the new tables in whole: calls under way finish on the tables they
 * started with, later calls see the new ones. Preparations themselves run
 * one at a time.
 *
 * For several table sets in one process, or a status with its reason per
 * table set, see casemix.h (groupers as objects).
 */
#ifndef CASEMIX_PLUGIN_H
#define CASEMIX_PLUGIN_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define CASEMIX_API __attribute__((visibility("default")))
#else
#define CASEMIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by Info; the texts belong to the library. */
typedef struct InfoRecord {
    int32_t versionMajor;       /* 1 */
    int32_t versionMinor;       /* 0 */
    const char* pluginName;     /* "QX_2021" */
    const char* pluginKind;     /* "Processor" */
    const char* protocolFormat; /* "JSON" */
    const char* description;    /* "Tarvelle 2020-21" */
} InfoRecord;

/* Descriptive entry points: callable at any time, before any other call. */
CASEMIX_API int32_t GetVersion(void);                 /* 11 */
CASEMIX_API InfoRecord* Info(InfoRecord* record);     /* fills all six members, returns record */
CASEMIX_API const char* CS_PluginName(void);          /* "QX_2021" */
CASEMIX_API const char* CS_ProtocolFormat(void);      /* "JSON" */
CASEMIX_API const char* CS_Description(void);         /* "Tarvelle 2020-21" */
CASEMIX_API int32_t CS_VersionMjr(void);              /* 1 */
CASEMIX_API int32_t CS_VersionMnr(void);              /* 0 */

/*
 * Loads the seven reference tables from folderPath and prepares every mode.
 * The table file names are appended to folderPath as they stand, so the path
 * must end with a path separator ("tables/"). Returns true when every table
 * loaded and every mode is ready. A failed table load leaves the tables of
 * an earlier successful preparation in use.
 */
CASEMIX_API bool CS_Prepare(const char* folderPath);

/*
 * Why the last CS_Prepare failed: a table's stopping failure with its file
 * and row, "cannot open <file>", the mode that could not be prepared with
 * what it missed ("mode APC could not be prepared: code list MTPH is not in
 * Lists.csv.enc"), or "no table pass phrase configured"; "" after a
 * successful preparation.
 * The text is the library's and stays valid until the next CS_Prepare.
 */
CASEMIX_API const char* CS_LastPrepareError(void);

/*
 * Groups one request. request: NUL-terminated JSON text (may be null).
 * buffer/size: the host's buffer; size must be at least 256, otherwise
 * nothing is written and the result is 0. With L the length of the whole
 * response: returns L + 1 when it fitted (response and NUL in the buffer),
 * otherwise returns L with the first size - 1 characters and a NUL in the
 * buffer: a result greater than or equal to size means "call again with a
 * buffer of result + 1". A null, invalid or "Group"-less request gets "{}"
 * (result 3). The reserved value is ignored.
 */
CASEMIX_API uint32_t CS_Process(uint32_t reserved, const char* request, char* buffer, uint32_t size);

/*
 * Writes the schema document (modes, their input and output fields and the
 * fields' properties). Any size is accepted; with size 0 nothing is written.
 * Returns the document's length plus one when it fitted, otherwise its length
 * (the buffer then holds size - 1 characters and a NUL).
 */
CASEMIX_API uint32_t CS_GetSchema(char* buffer, uint32_t size);

#ifdef __cplusplus
} /* extern "C" */

/*
 * The processor behind the CS_ entry points, for C++ hosts. Calling its
 * operations has the same effect as calling CS_Process, CS_GetSchema and
 * CS_Prepare.
 */
class CASEMIX_API IProcessor {
public:
    IProcessor();
    IProcessor(IProcessor const&);
    IProcessor& operator=(IProcessor const&);
    virtual ~IProcessor();

    virtual uint32_t Process(uint32_t reserved, const char* request, char* buffer, uint32_t size) = 0;
    virtual uint32_t GetSchema(char* buffer, uint32_t size) = 0;
    virtual bool Prepare(const char* folderPath) = 0;
};

/* The one processor of the loaded library; the same pointer on every call. */
extern "C" CASEMIX_API IProcessor* GetPlugin(void);
#else
typedef struct IProcessor IProcessor;
CASEMIX_API IProcessor* GetPlugin(void);
#endif

#endif /* CASEMIX_PLUGIN_H */
