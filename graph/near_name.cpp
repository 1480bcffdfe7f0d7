#include "graph/near_name.h"

#include <cstdio>
#include <cstring>

int near_Distance(const char *a, const char *b) {
    size_t n = strlen(a), m = strlen(b);
    if (n >= NEAR_NAME_SIZE || m >= NEAR_NAME_SIZE) return NEAR_NAME_SIZE;
    // Three rows of the table: d[i][j] is the distance of a's first i characters to b's first j.
    int rows[3][NEAR_NAME_SIZE + 1];
    int *before = rows[0], *last = rows[1], *row = rows[2];
    for (size_t j = 0; j <= m; j++) last[j] = (int)j;
    for (size_t i = 1; i <= n; i++) {
        row[0] = (int)i;
        for (size_t j = 1; j <= m; j++) {
            int best = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            if (last[j] + 1 < best) best = last[j] + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] && before[j - 2] + 1 < best)
                best = before[j - 2] + 1;
            row[j] = best;
        }
        int *spare = before;
        before = last;
        last = row;
        row = spare;
    }
    return last[m];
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
