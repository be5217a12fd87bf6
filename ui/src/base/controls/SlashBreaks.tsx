// A path, or a command line holding paths, that may go on to the next line after each slash in
// every engine. WebKitGTK offers no line break after a slash by itself, so a long path there would
// run past its box or, where any break is allowed, be broken in the middle of a word. The text
// stays the same: a break opportunity adds no character to what is copied.
import { Fragment } from "react";

export function SlashBreaks({ text }: { text: string }) {
  return (
    <>
      {text.split("/").map((part, index) => (
        <Fragment key={index}>
          {index > 0 && (
            <>
              /<wbr />
            </>
          )}
          {part}
        </Fragment>
      ))}
    </>
  );
}
