#include "categorise.h"

#include "ink_modes.h"

#include <algorithm>
#include <numeric>

DistinctColours distinct_colours(const HistogramInput& input)
{
    std::array<int, PALETTE_SIZE> order{};
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&input](int index) {
        const PaletteCount& e = input.entries[static_cast<size_t>(index)];
        return std::array<int, 3>{e.red, e.green, e.blue};
    };
    std::stable_sort(order.begin(), order.end(), [&key](int p, int q) { return key(p) < key(q); });

    DistinctColours distinct;
    distinct.of_index.assign(PALETTE_SIZE, 0);
    for (const int index : order) {
        const std::array<int, 3> rgb = key(index);
        if (distinct.rgb.empty() || distinct.rgb.back() != rgb) {
            distinct.rgb.push_back(rgb);
            distinct.oklab.push_back(srgb_to_oklab({static_cast<double>(rgb[0]), static_cast<double>(rgb[1]),
                                                     static_cast<double>(rgb[2])}));
            distinct.count.push_back(0);
        }
        distinct.count.back() += input.entries[static_cast<size_t>(index)].count;
        distinct.of_index[static_cast<size_t>(index)] = static_cast<int>(distinct.rgb.size()) - 1;
    }
    return distinct;
}

WeightedColours weighted_colours(const DistinctColours& distinct, std::vector<int>& source)
{
    int64_t divisor = 0;
    for (const int64_t c : distinct.count) {
        divisor = std::gcd(divisor, c);
    }
    WeightedColours colours;
    source.clear();
    for (size_t d = 0; d < distinct.rgb.size(); ++d) {
        if (divisor == 0 || distinct.count[d] > 0) {
            colours.colour.push_back(distinct.oklab[d]);
            colours.weight.push_back(divisor == 0 ? 1.0 : static_cast<double>(distinct.count[d] / divisor));
            source.push_back(static_cast<int>(d));
        }
    }
    return colours;
}

bool all_grey(const DistinctColours& distinct, const std::vector<int>& source)
{
    return std::all_of(source.begin(), source.end(), [&distinct](int d) {
        const std::array<int, 3>& rgb = distinct.rgb[static_cast<size_t>(d)];
        return rgb[0] == rgb[1] && rgb[1] == rgb[2];
    });
}

// The share of the full search effort spent on the second search, for the number of
// categories that remains after merging.
constexpr double SECOND_SEARCH_SHARE = 0.25;

// From a partition with centres closer than `distance`: merges them, lets the centres
// settle (Lloyd iterations, which keep every colour with its nearest centre), merges again
// where that brings centres together, and hands the clusters freed by merging to colours
// that lie at least `distance` from their own centre, the one with the largest weighted
// squared distance first: such a colour is one that a merge, or the search before it, left
// with a centre of a visibly different colour. Each colour gets a cluster of its own this
// way at most once, so the loop ends.
static Partition settle_without_near_duplicates(const WeightedColours& colours, Partition partition, int limit,
                                                double distance)
{
    const size_t n = colours.colour.size();
    std::vector<bool> tried(n, false);
    const double limit_squared = distance * distance;
    for (;;) {
        settle_partition(colours, partition);
        Partition merged = merge_close_clusters(colours, partition, distance);
        if (merged.count < partition.count) {
            partition = std::move(merged);
            continue;
        }
        if (partition.count >= limit) {
            return partition;
        }
        int pick = -1;
        double pick_cost = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto own = static_cast<size_t>(partition.label[i]);
            const double d = squared_distance(colours.colour[i], partition.centre[own]);
            const double cost = colours.weight[i] * d;
            if (!tried[i] && partition.members[own] >= 2 && d >= limit_squared && (pick < 0 || cost > pick_cost)) {
                pick = static_cast<int>(i);
                pick_cost = cost;
            }
        }
        if (pick < 0) {
            return partition;
        }
        tried[static_cast<size_t>(pick)] = true;
        partition.label[static_cast<size_t>(pick)] = partition.count;
        partition = partition_from_labels(colours, std::move(partition.label), partition.count + 1);
    }
}

// Solves for `limit` clusters. If centres of the best partition lie so close that a person
// could not tell them apart, the answer is instead the best partition found whose centres
// all lie at least the merge distance apart: the settled merge of the best partition, or a
// search result for the same number of clusters that has a lower error. Choosing the lowest
// error without that condition would split the heaviest colour classes into shades nobody
// can tell apart and let small distinct colours be swallowed.
static Partition categories_without_near_duplicates(const WeightedColours& colours, int limit, bool grey,
                                                    const CategoriserSettings& settings)
{
    const double distance = settings.merge_distance;
    SearchResult first = search_partitions(colours, limit, grey, settings.effort, nullptr, distance);
    if (distance <= 0 || centres_separated(first.best, distance)) {
        return first.best;
    }
    Partition answer = settle_without_near_duplicates(colours, first.best, limit, distance);
    SearchResult again;
    const SearchResult* alternatives = &first;
    if (answer.count != first.best.count) {
        // Only partitions without close centres count here, and few of the starts give one,
        // so a lighter search finds what there is to find.
        again = search_partitions(colours, answer.count, grey, scaled_effort(settings.effort, SECOND_SEARCH_SHARE),
                                  &answer, distance);
        alternatives = &again;
    }
    if (alternatives->has_separated && alternatives->best_separated.count == answer.count &&
        alternatives->best_separated.error < answer.error) {
        answer = alternatives->best_separated;
    }
    return answer;
}

// More weighted colours than categories allowed: the categories are the picture's inks
// (ink_modes.h), the mixtures and edge colours of each going with it. Only a picture with more
// inks than allowed falls back to the search for the least error with that many categories.
static Partition categories_of(const DistinctColours& distinct, const WeightedColours& colours,
                               const std::vector<int>& source, int limit, const CategoriserSettings& settings)
{
    const bool grey = all_grey(distinct, source);
    if (colours.colour.size() <= static_cast<size_t>(limit) || limit == 1 || settings.merge_distance <= 0) {
        return categories_without_near_duplicates(colours, limit, grey, settings);
    }
    std::vector<std::array<double, 3>> light;
    for (const int d : source) {
        const std::array<int, 3>& rgb = distinct.rgb[static_cast<size_t>(d)];
        light.push_back({srgb_to_linear(rgb[0]), srgb_to_linear(rgb[1]), srgb_to_linear(rgb[2])});
    }
    const InkModes inks = find_inks(colours, light);
    if (inks.count > limit) {
        return categories_without_near_duplicates(colours, limit, grey, settings);
    }
    return partition_from_labels(colours, inks.label, inks.count);
}

Categorisation categorise_palette(const HistogramInput& input, const CategoriserSettings& settings)
{
    const DistinctColours distinct = distinct_colours(input);
    std::vector<int> source;
    const WeightedColours colours = weighted_colours(distinct, source);
    const Partition partition = categories_of(distinct, colours, source, input.category_limit, settings);

    // Categories by falling weight; equal weights by their first colour in R, G, B order,
    // which does not depend on the order of the palette.
    const auto clusters = static_cast<size_t>(partition.count);
    std::vector<size_t> first_colour(clusters, colours.colour.size());
    for (size_t i = colours.colour.size(); i-- > 0;) {
        first_colour[static_cast<size_t>(partition.label[i])] = i;
    }
    std::vector<size_t> order(clusters);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t p, size_t q) {
        if (partition.mass[p] != partition.mass[q]) {
            return partition.mass[p] > partition.mass[q];
        }
        return first_colour[p] < first_colour[q];
    });
    std::vector<int> number_of(clusters);
    std::vector<OklabColour> centres(clusters);
    for (size_t rank = 0; rank < clusters; ++rank) {
        number_of[order[rank]] = static_cast<int>(rank);
        centres[rank] = partition.centre[order[rank]];
    }

    Categorisation result;
    result.count = partition.count;
    result.error = partition.error;
    for (const OklabColour& centre : centres) {
        result.colour.push_back(oklab_to_srgb(centre));
    }
    std::vector<int> category_of_distinct(distinct.rgb.size(), -1);
    for (size_t i = 0; i < source.size(); ++i) {
        category_of_distinct[static_cast<size_t>(source[i])] = number_of[static_cast<size_t>(partition.label[i])];
    }
    for (size_t d = 0; d < distinct.rgb.size(); ++d) {
        if (category_of_distinct[d] < 0) {
            category_of_distinct[d] = nearest_centre(centres, distinct.oklab[d]);
        }
    }
    for (size_t index = 0; index < PALETTE_SIZE; ++index) {
        result.category[index] = category_of_distinct[static_cast<size_t>(distinct.of_index[index])] + 1;
    }
    return result;
}
