// The UI components as scenes name them, with the fields scenes may set.
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Layout.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Fills the world's type registry with the UI components, pairing each name that scenes use with a
// member pointer or a method pointer. RegisterUiTypes does the work: it takes the registry from
// the world, registers one component after another and ends by handing the same world to
// RegisterMenuWidgets. A base such as Graphic, Selectable or LayoutGroup is registered ahead of
// the types that name it as their second template argument, and those types list just what they
// add. The two templates here hold the field lists of Selectable and Graphic, adding to the
// builder they are given and returning that same builder so a caller can go on chaining.
template <class T>
TypeBuilder<T>& SelectableFields(TypeBuilder<T>& b) {
    b.Field("_interactable", &T::_interactable)
        .Field("_transition", &T::_transition)
        .Field("_normalColor", &T::_normalColor)
        .Field("_highlightedColor", &T::_highlightedColor)
        .Field("_pressedColor", &T::_pressedColor)
        .Field("_selectedColor", &T::_selectedColor)
        .Field("_disabledColor", &T::_disabledColor)
        .Field("_colorMultiplier", &T::_colorMultiplier)
        .Field("_fadeDuration", &T::_fadeDuration)
        .Field("_targetGraphic", &T::_targetGraphic)
        .Method("SetInteractable", &T::SetInteractable);
    return b;
}

// Adds the colour and raycast fields to the caller's builder and returns it. T needs members with
// exactly these names, or the instantiation does not compile.
template <class T>
TypeBuilder<T>& GraphicFields(TypeBuilder<T>& b) {
    b.Field("_color", &T::_color).Field("_raycastTarget", &T::_raycastTarget);
    return b;
}

}  // namespace

void RegisterUiTypes(World& world) {
    // Held by reference, so every registration below lands in the world's own registry and not in
    // a copy.
    TypeRegistry& t = world.Types();
    t.Register<RectTransform>("RectTransform")
        .Field("_anchorMin", &RectTransform::_anchorMin)
        .Field("_anchorMax", &RectTransform::_anchorMax)
        .Field("_pivot", &RectTransform::_pivot)
        .Field("_anchoredPosition", &RectTransform::_anchoredPosition)
        .Field("_sizeDelta", &RectTransform::_sizeDelta);
    t.Register<Canvas>("Canvas")
        .Field("_referenceResolution", &Canvas::_referenceResolution)
        .Field("_matchWidthOrHeight", &Canvas::_matchWidthOrHeight)
        .Field("_sortOrder", &Canvas::_sortOrder);
    // The group has an _interactable and a SetInteractable of its own, bound to CanvasGroup
    // members and separate from the pair in SelectableFields.
    t.Register<CanvasGroup>("CanvasGroup")
        .Field("_alpha", &CanvasGroup::_alpha)
        .Field("_interactable", &CanvasGroup::_interactable)
        .Field("_blocksRaycasts", &CanvasGroup::_blocksRaycasts)
        .Method("SetAlpha", &CanvasGroup::SetAlpha)
        .Method("SetInteractable", &CanvasGroup::SetInteractable);

    // The builder gets a name because GraphicFields takes a non-const reference, which a temporary
    // could not bind to.
    auto graphic = t.Register<Graphic>("Graphic");
    GraphicFields(graphic);
    // Text names Graphic as its base and does not repeat _color or _raycastTarget; a field meant
    // for both Text and Image belongs in GraphicFields.
    t.Register<Text, Graphic>("Text")
        .Field("_text", &Text::_text)
        .Field("_fontSize", &Text::_fontSize)
        .Field("_alignment", &Text::_alignment)
        .Field("_richText", &Text::_richText)
        .Field("_wrap", &Text::_wrap)
        .Field("_bold", &Text::_bold)
        .Method("SetText", &Text::SetText);
    t.Register<Image, Graphic>("Image")
        .Field("_sprite", &Image::_sprite)
        .Field("_type", &Image::_type)
        .Field("_fillMethod", &Image::_fillMethod)
        .Field("_fillClockwise", &Image::_fillClockwise)
        .Field("_fillAmount", &Image::_fillAmount)
        .Field("_cornerRadius", &Image::_cornerRadius)
        .Method("SetFillAmount", &Image::SetFillAmount)
        .Method("SetSprite", &Image::SetSprite);

    auto selectable = t.Register<Selectable>("Selectable");
    SelectableFields(selectable);
    // The scene name and the member differ here: scenes say _onClick while the member is onClick.
    // Renaming the member breaks the build at this line, but changing the string compiles and
    // leaves scenes that use the old name unmatched. The other events below follow the same
    // pattern.
    t.Register<Button, Selectable>("Button").Field("_onClick", &Button::onClick);
    // _graphic is the toggle's own reference, distinct from the _targetGraphic that
    // SelectableFields registers.
    t.Register<Toggle, Selectable>("Toggle")
        .Field("_isOn", &Toggle::_isOn)
        .Field("_group", &Toggle::_group)
        .Field("_graphic", &Toggle::_graphic)
        .Field("_onValueChanged", &Toggle::onValueChanged)
        .Method("SetIsOn", &Toggle::SetIsOn)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    t.Register<ToggleGroup>("ToggleGroup").Field("_allowSwitchOff", &ToggleGroup::_allowSwitchOff);
    // _value is bound straight to the member, whereas SetValue and SetValueWithoutNotify are
    // registered as calls, so the two routes to the value are separate.
    t.Register<Slider, Selectable>("Slider")
        .Field("_minValue", &Slider::_minValue)
        .Field("_maxValue", &Slider::_maxValue)
        .Field("_wholeNumbers", &Slider::_wholeNumbers)
        .Field("_value", &Slider::_value)
        .Field("_direction", &Slider::_direction)
        .Field("_onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
    t.Register<Dropdown, Selectable>("Dropdown")
        .Field("_options", &Dropdown::_options)
        .Field("_value", &Dropdown::_value)
        .Field("_fontSize", &Dropdown::_fontSize)
        .Field("_onValueChanged", &Dropdown::onValueChanged)
        .Method("SetValue", &Dropdown::SetValue)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
    // _text and SetText belong to InputField itself, which has Selectable as its base and not
    // Text.
    t.Register<InputField, Selectable>("InputField")
        .Field("_text", &InputField::_text)
        .Field("_placeholder", &InputField::_placeholder)
        .Field("_characterLimit", &InputField::_characterLimit)
        .Field("_contentType", &InputField::_contentType)
        .Field("_readOnly", &InputField::_readOnly)
        .Field("_fontSize", &InputField::_fontSize)
        .Field("_onValueChanged", &InputField::onValueChanged)
        .Field("_onEndEdit", &InputField::onEndEdit)
        .Field("_onSubmit", &InputField::onSubmit)
        .Method("SetText", &InputField::SetText)
        .Method("Submit", &InputField::Submit);
    // Registered by name alone: no field or method is exposed for it here.
    t.Register<EventTrigger>("EventTrigger");
    t.Register<Scrollbar, Selectable>("Scrollbar")
        .Field("_value", &Scrollbar::_value)
        .Field("_size", &Scrollbar::_size)
        .Field("_direction", &Scrollbar::_direction)
        .Field("_onValueChanged", &Scrollbar::onValueChanged)
        .Method("SetValue", &Scrollbar::SetValue);
    // Has no Selectable base, unlike Scrollbar, so none of the interactable or colour fields are
    // listed for it.
    t.Register<ScrollRect>("ScrollRect")
        .Field("_content", &ScrollRect::_content)
        .Field("_verticalScrollbar", &ScrollRect::_verticalScrollbar)
        .Field("_scrollSensitivity", &ScrollRect::_scrollSensitivity)
        .Field("_onValueChanged", &ScrollRect::onValueChanged)
        .Method("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition);
    t.Register<VolumeBar>("VolumeBar")
        .Field("_slider", &VolumeBar::_slider)
        .Field("_scrollbar", &VolumeBar::_scrollbar)
        .Method("SetValue", &VolumeBar::SetValue);

    t.Register<LayoutElement>("LayoutElement")
        .Field("_preferredWidth", &LayoutElement::_preferredWidth)
        .Field("_preferredHeight", &LayoutElement::_preferredHeight)
        .Field("_ignoreLayout", &LayoutElement::_ignoreLayout)
        .Field("_fitText", &LayoutElement::_fitText);
    t.Register<LayoutGroup>("LayoutGroup")
        .Field("_padding", &LayoutGroup::_padding)
        .Field("_spacing", &LayoutGroup::_spacing)
        .Field("_childControlWidth", &LayoutGroup::_childControlWidth)
        .Field("_childControlHeight", &LayoutGroup::_childControlHeight)
        .Field("_childAlignment", &LayoutGroup::_childAlignment)
        .Field("_fitContent", &LayoutGroup::_fitContent)
        .Field("_crossFollowsText", &LayoutGroup::_crossFollowsText);
    // Both directions add nothing of their own; padding, spacing, alignment and the rest are
    // listed once, on LayoutGroup.
    t.Register<VerticalLayoutGroup, LayoutGroup>("VerticalLayoutGroup");
    t.Register<HorizontalLayoutGroup, LayoutGroup>("HorizontalLayoutGroup");
    // Runs last, when every type above is already registered.
    RegisterMenuWidgets(world);
}

}  // namespace engine
