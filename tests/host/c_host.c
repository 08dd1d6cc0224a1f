/* A host written in C99 against the published header only: it opens a
 * grouper on the tables folder it is given, groups one request, reads the
 * grouper's info and closes it. Exits 0 when all of that worked. */
#include <stdio.h>
#include <string.h>

#include "casemix/casemix.h"
#include "casemix/plugin.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c_host TABLES_DIR\n");
        return 2;
    }
    if (casemix_version_number() != CASEMIX_VERSION_NUMBER) {
        fprintf(stderr, "header %s, library %s\n", CASEMIX_VERSION_STRING, casemix_version());
        return 1;
    }
    casemix_options options;
    memset(&options, 0, sizeof options);
    options.size = sizeof options;
    casemix_status status = {CASEMIX_OK, NULL};
    casemix_grouper* grouper = casemix_open(argv[1], &options, &status);
    if (grouper == NULL) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], status.reason ? status.reason : "?");
        casemix_status_clear(&status);
        return 1;
    }
    static const char request[] =
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"em-pair\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\","
        "\"AEPatGroup\":\"80\",\"Invest\":[\"01\"],\"Treat\":[\"03\"]}]}}";
    char* response = NULL;
    size_t length = 0;
    int failed = casemix_group_alloc(grouper, request, strlen(request), &response, &length) != CASEMIX_OK;
    if (!failed) {
        printf("%s\n", response);
        failed = strstr(response, "\"HRG\":\"VB05Z\"") == NULL;
    }
    casemix_free(response);
    char* info = NULL;
    failed = failed || casemix_info(grouper, &info, &length) != CASEMIX_OK || strlen(casemix_fingerprint(grouper)) != 64;
    casemix_free(info);
    casemix_close(grouper);
    return failed;
}
