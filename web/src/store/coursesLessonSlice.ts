// Lesson navigation of the older lesson page: the open course's sections and the lesson shown.
import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import type { PublicSection } from '@/features/courses/publicCourse';

export interface CoursesLessonState {
  courseId: string | null;
  sections: PublicSection[];
  sectionId: string | null;
  lessonId: string | null;
}

const initialState: CoursesLessonState = { courseId: null, sections: [], sectionId: null, lessonId: null };

const coursesLessonSlice = createSlice({
  name: 'coursesLesson',
  initialState,
  reducers: {
    setLessonCourse: (state, action: PayloadAction<{ courseId: string; sections: PublicSection[] }>) => ({
      ...state,
      courseId: action.payload.courseId,
      sections: action.payload.sections,
    }),
    setCurrentLesson: (state, action: PayloadAction<{ sectionId: string; lessonId: string }>) => ({
      ...state,
      sectionId: action.payload.sectionId,
      lessonId: action.payload.lessonId,
    }),
  },
});

export const { setLessonCourse, setCurrentLesson } = coursesLessonSlice.actions;
export default coursesLessonSlice.reducer;
