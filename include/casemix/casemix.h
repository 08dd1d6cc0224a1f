/*
 * casemix.h: groupers as objects.
 *
 * A grouper is one table set opened and prepared: the seven enciphered
 * reference tables of one folder, loaded, checked and made ready for every
 * mode. Any number of groupers may be open at once, on the same folder or on
 * different ones (this year's tables beside next year's); each is immutable
 * once open, so every call on an open grouper is safe from many threads at
 * once. Closing a grouper frees everything it holds; it must not overlap any
 * other call on the same grouper.
 *
 * This header is usable from C99 and C++. It does not replace plugin.h: the
 * entry points there (CS_Prepare, CS_Process, ...) keep their contracts and
 * work over one default grouper of the library.
 *
 * Ownership: the library never keeps a pointer to a caller's buffer or text
 * after a call returns. Memory the library hands out (a response, a document,
 * a status's reason) is freed by the caller with casemix_free, or, for a
 * status, with casemix_status_clear. Texts returned as const char* belong to
 * the grouper or the library and stay valid while the grouper is open (or,
 * for the library's own texts, while the library is loaded).
 *
 * Failures: no call throws or aborts. A call that can fail returns a
 * casemix_code and, where a status is passed, fills it with the code and a
 * reason text that names the cause (the file and row, the missing list,
 * rule set or trigger kind, or the mode and why). Nothing is kept in
 * process-wide state.
 *
 * Compatibility: calls and struct members are only ever appended, never
 * changed or removed. A struct that may grow starts with its own size, which
 * the caller sets to sizeof of the struct it was compiled with; the library
 * reads no member beyond that size. A caller built against an older header
 * therefore keeps working with a newer library.
 */
#ifndef CASEMIX_CASEMIX_H
#define CASEMIX_CASEMIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define CASEMIX_EXPORT __attribute__((visibility("default")))
#else
#define CASEMIX_EXPORT
#endif

/* The version of this header; casemix_version_number() gives the library's. */
#define CASEMIX_VERSION_MAJOR 1
#define CASEMIX_VERSION_MINOR 1
#define CASEMIX_VERSION_PATCH 0
#define CASEMIX_VERSION_STRING "1.1.0"
#define CASEMIX_VERSION_NUMBER (CASEMIX_VERSION_MAJOR * 10000 + CASEMIX_VERSION_MINOR * 100 + CASEMIX_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* What a call came to. New codes are only ever appended. */
typedef enum casemix_code {
    CASEMIX_OK = 0,
    CASEMIX_INVALID_ARGUMENT = 1, /* a null pointer or a bad option where a value is needed */
    CASEMIX_NO_PASS_PHRASE = 2,   /* none given and none configured */
    CASEMIX_TABLES_FAILED = 3,    /* a table could not be opened, read or loaded */
    CASEMIX_MODE_FAILED = 4,      /* the tables loaded, but a mode could not be prepared */
    CASEMIX_NO_MEMORY = 5,
    CASEMIX_INTERNAL_ERROR = 6,
    CASEMIX_TOO_LARGE = 7         /* a response or document too large to hand out */
} casemix_code;

/* A status the caller owns. Start it zeroed ({0, NULL}); a call that takes
 * one overwrites it (freeing a reason it held before). reason is NULL or a
 * NUL-terminated text; free it with casemix_status_clear. */
typedef struct casemix_status {
    int32_t code;  /* a casemix_code */
    char* reason;  /* why, when code is not CASEMIX_OK; NULL otherwise */
} casemix_status;

/* Frees the reason and sets the status back to {CASEMIX_OK, NULL}. */
CASEMIX_EXPORT void casemix_status_clear(casemix_status* status);

/* Frees what the library handed out (responses, documents). NULL is allowed. */
CASEMIX_EXPORT void casemix_free(void* memory);

/* Options of casemix_open. Set size to sizeof(casemix_options) and every
 * other member to 0 / NULL for the defaults. */
typedef struct casemix_options {
    size_t size;
    /* The tables' pass phrase; NULL for the setting (the environment variable
     * CASEMIX_TABLE_PASSPHRASE, else tablePassPhrase in casemix.conf beside
     * the library). Never kept in a reason or a document. */
    const char* pass_phrase;
    /* CASEMIX_OPEN_* flags. */
    uint32_t flags;
} casemix_options;

/* Hand back a grouper even when opening failed, so that casemix_info can
 * tell what loaded and why a mode failed. Such a grouper answers every
 * request as the library does after a failed preparation: a mode that could
 * not be prepared (or every mode, when the tables failed) answers with its
 * error entries. The status still reports the failure. */
#define CASEMIX_OPEN_KEEP_FAILED 1u

typedef struct casemix_grouper casemix_grouper;

/*
 * Opens the table set in folder (with or without a trailing separator) and
 * prepares every mode. options may be NULL for the defaults. status may be
 * NULL. Returns the grouper, or NULL when opening failed (the status then
 * says why); with CASEMIX_OPEN_KEEP_FAILED a grouper is returned also after
 * a failure of the tables or of a mode (never after a missing argument or
 * memory). Safe to call from several threads at once.
 */
CASEMIX_EXPORT casemix_grouper* casemix_open(const char* folder, const casemix_options* options,
                                             casemix_status* status);

/* Closes a grouper and frees all it holds. NULL is allowed. Must not overlap
 * any other call on the same grouper. */
CASEMIX_EXPORT void casemix_close(casemix_grouper* grouper);

/*
 * Groups one JSON request of length bytes (no NUL needed; request may be
 * NULL only with length 0) into the caller's buffer, with the contract of
 * CS_Process: size must be at least 256, else nothing is written and the
 * result is 0. With L the length of the response, the result is L + 1 when
 * it fitted (response and NUL in the buffer), otherwise L with the first
 * size - 1 characters and a NUL in the buffer: a result of size or more
 * means "call again with a buffer of result + 1". An invalid or "Group"-less
 * request gets "{}". The response is byte for byte what CS_Process gives on
 * the same tables.
 */
CASEMIX_EXPORT uint32_t casemix_group(const casemix_grouper* grouper, const char* request, size_t length,
                                      char* buffer, uint32_t size);

/*
 * The same grouping, into memory of the library's: *response receives the
 * NUL-terminated response (free it with casemix_free) and *response_length
 * its length without the NUL. Returns CASEMIX_OK, or a code with *response
 * set to NULL (CASEMIX_INVALID_ARGUMENT for a null grouper or out-pointer,
 * CASEMIX_NO_MEMORY, CASEMIX_TOO_LARGE for a response beyond 4 GiB).
 */
CASEMIX_EXPORT int32_t casemix_group_alloc(const casemix_grouper* grouper, const char* request, size_t length,
                                           char** response, size_t* response_length);

/* The schema document of this grouper (as CS_GetSchema writes it), into
 * memory of the library's; free it with casemix_free. */
CASEMIX_EXPORT int32_t casemix_schema(const casemix_grouper* grouper, char** document, size_t* document_length);

/*
 * A JSON document about this grouper, into memory of the library's (free it
 * with casemix_free):
 *   {"Version": library version, "Plugin": {"Name", "Version", "Protocol", "Description"},
 *    "Tables": {"Folder", "Fingerprint", "Verified", "Files": [{"File", "Attempted", "Opened", "Succeeded",
 *               "RowsLoaded", "RowsRead", "EndedBy", "EndRow"}, ...]},
 *    "Modes": [{"Code", "Description", "Status": "ready"|"failed", "Reason"}, ...],
 *    "Status": {"Code", "Reason"}}
 * Modes are in ascending code order; Fingerprint is "" when the tables did
 * not load; Verified is true when the set carried a manifest and every file
 * matched it. Never holds the pass phrase. Members are only ever added.
 */
CASEMIX_EXPORT int32_t casemix_info(const casemix_grouper* grouper, char** document, size_t* document_length);

/* The fingerprint of the grouper's table set: the SHA-256 over the seven
 * deciphered table texts in their fixed order, as 64 lower-case hex digits
 * ("" when the tables did not load). Owned by the grouper. */
CASEMIX_EXPORT const char* casemix_fingerprint(const casemix_grouper* grouper);

/* How opening went: CASEMIX_OK for a grouper whose tables loaded and every
 * mode is ready; otherwise the code that opening reported. */
CASEMIX_EXPORT int32_t casemix_grouper_code(const casemix_grouper* grouper);

/* The library's version as "1.1.0", and as a number like CASEMIX_VERSION_NUMBER. */
CASEMIX_EXPORT const char* casemix_version(void);
CASEMIX_EXPORT int32_t casemix_version_number(void);

/*
 * Explains the grouping of one request: a JSON document, into memory of the
 * library's (free it with casemix_free), of two members: "Response", the
 * response byte for byte as casemix_group gives it, and "Explanation", each
 * step the grouping took with the table rows that decided it. Grouping
 * without explaining is not slowed by this call's existence.
 */
CASEMIX_EXPORT int32_t casemix_explain(const casemix_grouper* grouper, const char* request, size_t length,
                                       char** document, size_t* document_length);

/* Appended calls go below this line, under a comment naming their version. */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CASEMIX_CASEMIX_H */
