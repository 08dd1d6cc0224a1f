/* A third-party host in C, built against an installed casemix found with
 * pkg-config: it opens the tables folder it is given, groups one emergency
 * attendance and checks the response. Exits 0 when all of that worked. */
#include <stdio.h>
#include <string.h>

#include <casemix/casemix.h>

static const char kRequest[] =
    "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"em-pair\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\","
    "\"AEPatGroup\":\"80\",\"Invest\":[\"01\"],\"Treat\":[\"03\"]}]}}";
static const char kExpected[] =
    "{\"Success\":true,\"Id\":\"em-pair\",\"Episodes\":[{\"Id\":\"1\",\"Success\":true,\"HRG\":\"VB05Z\"}]}";

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c-host TABLES_DIR\n");
        return 2;
    }
    casemix_status status = {CASEMIX_OK, NULL};
    casemix_grouper* grouper = casemix_open(argv[1], NULL, &status);
    if (grouper == NULL) {
        fprintf(stderr, "c-host: cannot open %s: %s\n", argv[1], status.reason != NULL ? status.reason : "?");
        casemix_status_clear(&status);
        return 1;
    }
    char* response = NULL;
    size_t length = 0;
    int failed = casemix_group_alloc(grouper, kRequest, strlen(kRequest), &response, &length) != CASEMIX_OK ||
                 strcmp(response, kExpected) != 0;
    printf("c-host %s: %s\n", casemix_version(), response != NULL ? response : "(none)");
    casemix_free(response);
    casemix_close(grouper);
    return failed;
}
