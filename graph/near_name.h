// The declared name nearest to one written wrongly, for the "did you mean" hints of the name
// check, the factory's unknown types and its unknown labels: the declared names are offered one
// by one and the nearest that is close enough to be a slip is kept.
#pragma once

enum { NEAR_NAME_SIZE = 64 };  // names this long or longer are never compared

struct NearName {
    char written[NEAR_NAME_SIZE];  // the name as written, cut to NEAR_NAME_SIZE - 1
    int bestDistance;              // of best; NEAR_NAME_SIZE while none
    const char *best;              // the nearest name reported so far, nullptr while none
};

// Edit distance of two names (insertions, deletions, substitutions, and two neighbouring
// characters swapped, the commonest slip of typing, as one edit); NEAR_NAME_SIZE when either is
// NEAR_NAME_SIZE characters or longer.
int near_Distance(const char *a, const char *b);

void near_Start(NearName *near, const char *written);
// One declared name: compared is the text measured against the written name, reported what a
// hint names (they differ for a family of names such as "v<n>", compared as "v1"). The first of
// equally near names is kept; reported must outlive the search.
void near_Offer(NearName *near, const char *compared, const char *reported);
// The nearest name offered, or nullptr when none is near enough to be a slip: at most a third
// of the written name's characters changed, and at least one allowed.
const char *near_Best(const NearName *near);
