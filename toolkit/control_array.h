#pragma once

#include <cstdint>
#include <deque>
#include <utility>

namespace toolkit {

// Like controls addressed by an index from 0, as in Image2(3).
template <class T> class ControlArray {
public:
    ControlArray() = default;
    // Builds the members in index order where the array is declared, so that they are created,
    // and drawn, in their place among the form's other controls.
    template <class Build> ControlArray(std::int16_t count, Build build)
    {
        for (std::int16_t index = 0; index < count; ++index)
            build(*this, index);
    }

    template <class... Args> T& add(Args&&... args)
    {
        return members.emplace_back(std::forward<Args>(args)...);
    }

    T& operator()(std::int16_t index) { return members.at(static_cast<std::size_t>(index)); }
    const T& operator()(std::int16_t index) const
    {
        return members.at(static_cast<std::size_t>(index));
    }
    std::int16_t size() const { return static_cast<std::int16_t>(members.size()); }

private:
    std::deque<T> members; // a deque never moves its members, which their form points at
};

} // namespace toolkit
