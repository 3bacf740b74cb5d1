"""The errors of quirkrank, apart so that the compiled engine can raise them."""


class ConversionError(ValueError):
    """An item holds a character other than the digits 0 to 9.

    str(error) is the message, such as "'-' is not a valid integer value".
    character is that character, item the item that holds it (the object as
    it was given, or for series() the item's text), and index the item's
    place among the items, counted from 0.
    """

    def __init__(self, message: str, character: str, item: object, index: int) -> None:
        super().__init__(message)
        self.character = character
        self.item = item
        self.index = index

    def __reduce__(self):
        return (type(self), (self.args[0], self.character, self.item, self.index))
