#pragma once

namespace arbolex {
class Name;
}

// One entry of the Component Manager's lists and of the structure tree's
// insert-element menu: a name and whether it may be used at the selected
// place (an inactive entry shows greyed).
class ListData
{
public:
    ListData() = default;
    ListData(arbolex::Name *value, bool active) : value(value), active(active) {}

    arbolex::Name *value = nullptr;
    bool active = false;
};
