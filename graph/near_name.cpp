#include "graph/near_name.h"

#include <cstdio>
#include <cstring>

int near_Distance(const char *a, const char *b) {
    size_t n = strlen(a), m = strlen(b);
    if (n >= NEAR_NAME_SIZE || m >= NEAR_NAME_SIZE) return NEAR_NAME_SIZE;
    int row[NEAR_NAME_SIZE + 1];
    for (size_t j = 0; j <= m; j++) row[j] = (int)j;
    for (size_t i = 1; i <= n; i++) {
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= m; j++) {
            int above = row[j];
            int best = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            if (above + 1 < best) best = above + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            row[j] = best;
            diagonal = above;
        }
    }
    return row[m];
}

void near_Start(NearName *near, const char *written) {
    snprintf(near->written, sizeof near->written, "%s", written);
    near->bestDistance = NEAR_NAME_SIZE;
    near->best = nullptr;
}

void near_Offer(NearName *near, const char *compared, const char *reported) {
    int d = near_Distance(near->written, compared);
    if (d < near->bestDistance) near->bestDistance = d, near->best = reported;
}

const char *near_Best(const NearName *near) {
    int third = (int)strlen(near->written) / 3;
    int allowed = third > 1 ? third : 1;
    return near->best && near->bestDistance <= allowed ? near->best : nullptr;
}
